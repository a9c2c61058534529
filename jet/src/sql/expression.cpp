/*
 * Binds parsed conditions to snapshot columns and evaluates them on one row at a time with
 * three-valued logic. bind resolves each column name through a Scope into a snapshot column index
 * and compiles each LIKE pattern once. test then walks the Bound tree with a RowEvaluator, reading
 * cells through toScalar so every stored kind becomes a number, text, bytes or null.
 * compareScalars is the strict order used by conditions and fails on mixed kinds. orderScalars is
 * a total order for sorting and DISTINCT that never fails.
 */
#include "sql/expression.h"

#include <cmath>

#include "format/layout.h"
#include "format/names.h"
#include "sql/collation.h"

namespace jet::sql {

namespace {

const char* const kTypeMismatch = "Data type mismatch in criteria expression.";

// The magnitude is read as 32-bit words, least significant first. For example, {5, 1} with scale 2
// gives (1 × 4294967296 + 5) / 100 = 42949673.01. Digits beyond a double's precision are lost.
double decimalValue(const Decimal& decimal) {
    double value = 0;
    // The count runs from the last word down to the first, so the most significant word is folded
    // in first.
    for (std::size_t i = decimal.magnitude.size(); i-- > 0;)
        value = value * 4294967296.0 + decimal.magnitude[i];
    value /= std::pow(10.0, decimal.scale);
    return decimal.negative ? -value : value;
}

}  // namespace

std::string inQuotes(std::u16string_view name) {
    return "\"" + toUtf8(name) + "\"";
}

// The value is taken by value, so text and binary contents are moved out rather than copied again.
Scalar toScalar(Value value) {
    Scalar out;
    std::visit(
        [&out](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Null>) {
                out.kind = Scalar::Kind::null;
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                out.kind = Scalar::Kind::text;
                out.text = std::move(v);
            } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
                out.kind = Scalar::Kind::bytes;
                out.bytes = std::move(v);
            } else if constexpr (std::is_same_v<T, Guid>) {
                out.kind = Scalar::Kind::bytes;
                out.bytes.assign(v.bytes.begin(), v.bytes.end());
            } else {
                out.kind = Scalar::Kind::number;
                // True becomes -1 and false 0. Currency is scaled down, so 12345 ten-thousandths
                // becomes 1.2345. A date becomes its day count, and every other numeric kind is
                // cast to double.
                if constexpr (std::is_same_v<T, bool>)
                    out.number = v ? -1 : 0;
                else if constexpr (std::is_same_v<T, Currency>)
                    out.number = static_cast<double>(v.tenThousandths) / 10000.0;
                else if constexpr (std::is_same_v<T, DateTime>)
                    out.number = v.days;
                else if constexpr (std::is_same_v<T, Decimal>)
                    out.number = decimalValue(v);
                else
                    out.number = static_cast<double>(v);
            }
        },
        value);
    return out;
}

// Orders two values that are not null. Errors: a number against text, and anything against
// binary data, are the type mismatch Jet reports.
Result<int> compareScalars(const Scalar& a, const Scalar& b) {
    if (a.kind != b.kind || a.kind == Scalar::Kind::bytes)
        return Status(StatusCode::invalidArgument, kTypeMismatch);
    if (a.kind == Scalar::Kind::text) return compareText(a.text, b.text);
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

// The order of ORDER BY and DISTINCT, defined for every pair of one column's values: null
// first, then by compareScalars; bytes by their bytes.
int orderScalars(const Scalar& a, const Scalar& b) {
    if (a.kind == Scalar::Kind::null || b.kind == Scalar::Kind::null)
        return (a.kind != Scalar::Kind::null) - (b.kind != Scalar::Kind::null);
    // Non-null values of different kinds sort by kind (number, then text, then bytes), so a mixed
    // column still has a total order.
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.kind == Scalar::Kind::bytes) return a.bytes < b.bytes ? -1 : (b.bytes < a.bytes ? 1 : 0);
    const Result<int> order = compareScalars(a, b);
    // Kinds are equal and not bytes here, so the comparison cannot fail; the 0 fallback only keeps
    // the signature total.
    return order.ok() ? *order : 0;
}

Result<std::size_t> findColumn(const Scope& scope, const std::u16string& name,
                               const std::u16string& qualifier) {
    // An empty qualifier is always accepted; otherwise it must equal one of the scope's
    // qualifiers. A name then resolves to the first equal entry. For example, `X.Name` with X not
    // listed reports notFound for "X.Name".
    bool qualified = qualifier.empty();
    for (const std::u16string& allowed : scope.qualifiers)
        if (namesEqual(allowed, qualifier)) qualified = true;
    if (qualified) {
        for (std::size_t i = 0; i < scope.names.size(); ++i)
            if (namesEqual(scope.names[i], name)) return scope.columns[i];
    }
    const std::u16string shown = qualifier.empty() ? name : qualifier + u"." + name;
    return Status(StatusCode::notFound,
                  "no column named " + inQuotes(shown) + " in " + inQuotes(scope.sourceName));
}

Result<Bound> bind(const Expression& expression, const Scope& scope, const ResultSetData& data) {
    Bound out;
    out.kind = expression.kind;
    out.op = expression.op;
    out.negated = expression.negated;
    switch (expression.kind) {
        // A column node keeps only its snapshot index; the cell is read at evaluation time.
        case Expression::Kind::column: {
            auto column = findColumn(scope, expression.text, expression.qualifier);
            JET_TRY(column);
            out.column = *column;
            return out;
        }
        case Expression::Kind::text:
            out.constant.kind = Scalar::Kind::text;
            out.constant.text = expression.text;
            return out;
        case Expression::Kind::number:
            out.constant.kind = Scalar::Kind::number;
            out.constant.number = expression.number;
            return out;
        // The default constant is already null, so nothing needs setting.
        case Expression::Kind::null:
            return out;
        default:
            break;
    }
    // Every other kind binds its operands recursively, and the first failing operand's error is
    // returned.
    for (const Expression& operand : expression.operands) {
        auto bound = bind(operand, scope, data);
        JET_TRY(bound);
        out.operands.push_back(std::move(*bound));
    }
    if (expression.kind == Expression::Kind::like) {
        const Bound& subject = out.operands.at(0);
        // Only a column subject can be checked here. Any other subject is checked per row in test,
        // where a non-text value is a type mismatch.
        if (subject.kind == Expression::Kind::column) {
            const ColumnInfo& column = data.columns[subject.column];
            if (column.typeCode != layout::kTypeText && column.typeCode != layout::kTypeMemo)
                return Status(StatusCode::unsupported, "LIKE needs a text or memo column; " +
                                                           inQuotes(column.name) + " is " +
                                                           columnTypeName(column.typeCode));
        }
        // The matcher is compiled once and shared by every copy of this node.
        out.matcher = std::make_shared<const LikeMatcher>(expression.text);
    }
    return out;
}

namespace {

// Unknown stays unknown; yes and no swap.
Truth negate(Truth t) {
    return t == Truth::unknown ? t : (t == Truth::yes ? Truth::no : Truth::yes);
}

// Evaluates conditions over one row of a snapshot.
class RowEvaluator {
public:
    RowEvaluator(const ResultSet& rows, std::size_t row) : m_rows(rows), m_row(row) {}

    // A condition used as a value becomes -1 for true, 0 for false, and null for unknown.
    Result<Scalar> value(const Bound& node) const {
        switch (node.kind) {
            case Expression::Kind::column: {
                auto cell = m_rows.value(m_row, node.column);
                JET_TRY(cell);
                return toScalar(std::move(*cell));
            }
            case Expression::Kind::text:
            case Expression::Kind::number:
            case Expression::Kind::null:
                return node.constant;
            default: {
                auto truth = test(node);
                JET_TRY(truth);
                Scalar out;
                if (*truth != Truth::unknown) {
                    out.kind = Scalar::Kind::number;
                    out.number = *truth == Truth::yes ? -1 : 0;
                }
                return out;
            }
        }
    }

    Result<Truth> test(const Bound& node) const {
        switch (node.kind) {
            case Expression::Kind::logicalAnd:
            case Expression::Kind::logicalOr: {
                // Three-valued: one false term makes AND false, one true term makes OR true (the
                // terms after it are not evaluated, nor their memos read); otherwise an unknown
                // term makes the whole unknown.
                const Truth decisive =
                    node.kind == Expression::Kind::logicalAnd ? Truth::no : Truth::yes;
                // The result starts at the non-decisive value: yes for AND, no for OR. For
                // example, AND(yes, unknown) gives unknown, while AND(unknown, no) gives no.
                Truth result = negate(decisive);
                for (const Bound& operand : node.operands) {
                    auto term = test(operand);
                    JET_TRY(term);
                    if (*term == decisive) return decisive;
                    if (*term == Truth::unknown) result = Truth::unknown;
                }
                return result;
            }
            case Expression::Kind::logicalNot: {
                auto inner = test(node.operands[0]);
                JET_TRY(inner);
                return negate(*inner);
            }
            case Expression::Kind::isNull: {
                auto subject = value(node.operands[0]);
                JET_TRY(subject);
                const bool null = subject->kind == Scalar::Kind::null;
                // Never unknown; negated means IS NOT NULL. For example, a null value with negated
                // set gives no.
                return null != node.negated ? Truth::yes : Truth::no;
            }
            case Expression::Kind::like: {
                auto subject = value(node.operands[0]);
                JET_TRY(subject);
                // A null subject gives unknown even under NOT LIKE, since negation applies only to
                // a definite match.
                if (subject->kind == Scalar::Kind::null) return Truth::unknown;
                if (subject->kind != Scalar::Kind::text)
                    return Status(StatusCode::invalidArgument, kTypeMismatch);
                return node.matcher->matches(subject->text) != node.negated ? Truth::yes
                                                                            : Truth::no;
            }
            case Expression::Kind::compare: {
                auto left = value(node.operands[0]);
                JET_TRY(left);
                auto right = value(node.operands[1]);
                JET_TRY(right);
                // Nulls are checked before the kinds, so comparing a null with text gives unknown,
                // not a type mismatch.
                if (left->kind == Scalar::Kind::null || right->kind == Scalar::Kind::null)
                    return Truth::unknown;
                auto order = compareScalars(*left, *right);
                JET_TRY(order);
                return holds(node.op, *order) ? Truth::yes : Truth::no;
            }
            case Expression::Kind::in: {
                // x IN (a, b) is x = a OR x = b.
                auto subject = value(node.operands[0]);
                JET_TRY(subject);
                if (subject->kind == Scalar::Kind::null) return Truth::unknown;
                // The first equal candidate gives yes and stops. A null candidate makes the result
                // unknown unless a later one matches. For example, 2 NOT IN (1, NULL) gives
                // unknown, while 1 NOT IN (1, NULL) gives no.
                Truth found = Truth::no;
                for (std::size_t i = 1; i < node.operands.size(); ++i) {
                    auto candidate = value(node.operands[i]);
                    JET_TRY(candidate);
                    if (candidate->kind == Scalar::Kind::null) {
                        found = Truth::unknown;
                        continue;
                    }
                    auto order = compareScalars(*subject, *candidate);
                    JET_TRY(order);
                    if (*order == 0) {
                        found = Truth::yes;
                        break;
                    }
                }
                return node.negated ? negate(found) : found;
            }
            default: {
                // A value used as a condition: true unless null or zero.
                auto subject = value(node);
                JET_TRY(subject);
                // For example, a yes/no column holding -1 tests true, and text used as a condition
                // is a type mismatch.
                if (subject->kind == Scalar::Kind::null) return Truth::unknown;
                if (subject->kind != Scalar::Kind::number)
                    return Status(StatusCode::invalidArgument, kTypeMismatch);
                return subject->number != 0 ? Truth::yes : Truth::no;
            }
        }
    }

private:
    // Maps a three-way comparison result onto the operator.
    static bool holds(Expression::Op op, int order) {
        switch (op) {
            case Expression::Op::equal:
                return order == 0;
            case Expression::Op::notEqual:
                return order != 0;
            case Expression::Op::less:
                return order < 0;
            case Expression::Op::lessOrEqual:
                return order <= 0;
            case Expression::Op::greater:
                return order > 0;
            case Expression::Op::greaterOrEqual:
                return order >= 0;
        }
        // Reached only for an operator outside those listed above.
        return false;
    }

    // The evaluator holds a reference to the snapshot, so it must not outlive the rows it reads.
    const ResultSet& m_rows;
    std::size_t m_row;
};

}  // namespace

// A fresh evaluator is made per row; the bound tree itself carries no per-row state.
Result<Truth> test(const Bound& condition, const ResultSet& rows, std::size_t row) {
    return RowEvaluator(rows, row).test(condition);
}

}  // namespace jet::sql
