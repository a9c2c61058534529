#include "sql/executor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "catalogue.h"
#include "database_impl.h"
#include "layout.h"
#include "names.h"
#include "result_set_data.h"
#include "sql/collation.h"
#include "sql/folded_texts.h"
#include "sql/like.h"
#include "sql/memo_search.h"
#include "table_scan.h"

namespace jet::sql {

namespace {

std::string inQuotes(std::u16string_view name) {
    return "\"" + toUtf8(name) + "\"";
}

const char* const kTypeMismatch = "Data type mismatch in criteria expression.";

// How a WHERE or ORDER BY clause names columns: the names it sees and the snapshot columns they
// stand for, and the table names a qualified reference may use.
struct Scope {
    std::vector<std::u16string> names;
    std::vector<std::size_t> columns;  // snapshot column indices, one per name
    std::vector<std::u16string> qualifiers;
    std::u16string sourceName;  // for messages
};

// What one SELECT does to the rows it reads, after the scan.
struct Stage {
    std::optional<Expression> where;
    std::vector<OrderKey> orderBy;
    bool distinct = false;
    std::optional<std::uint32_t> top;
    bool topPercent = false;
    Scope scope;
    std::vector<std::size_t> outputs;  // snapshot columns of this stage's result (for DISTINCT)

    bool empty() const { return !where && orderBy.empty() && !distinct && !top; }
};

// A source resolved to the table it reads and the columns it shows.
struct ResolvedSource {
    TableDefinition table;
    SnapshotRequest request;
    std::u16string name;              // as the statement named it, for messages
    std::u16string alias;             // a saved query's alias for its table, if any
    std::optional<Stage> queryStage;  // a saved query's own WHERE, ORDER BY, DISTINCT and TOP
};

Status cannotRun(const CatalogEntry& query, const std::string& what) {
    return {StatusCode::unsupported,
            "query " + inQuotes(query.name) + " is " + what +
                "; only select queries over one table without parameters, joins, GROUP BY or "
                "HAVING can be run"};
}

std::optional<std::u16string> plainColumn(std::u16string_view expression,
                                          const QueryRow& tableRow) {
    std::vector<std::u16string> parts;
    std::size_t i = 0;
    while (i < expression.size()) {
        std::u16string part;
        if (expression[i] == u'[') {
            const std::size_t close = expression.find(u']', i + 1);
            if (close == std::u16string_view::npos) return std::nullopt;
            part = std::u16string(expression.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            while (i < expression.size() && expression[i] != u'.') {
                const char16_t c = expression[i];
                // Anything but a letter, digit or underscore makes it an expression.
                if (c < 0x80 && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                  (c >= u'0' && c <= u'9') || c == u'_'))
                    return std::nullopt;
                part += c;
                ++i;
            }
        }
        if (part.empty()) return std::nullopt;
        parts.push_back(std::move(part));
        if (i < expression.size()) {
            if (expression[i] != u'.') return std::nullopt;
            ++i;
            if (i == expression.size()) return std::nullopt;
        }
    }
    if (parts.size() == 1) return parts[0];
    if (parts.size() == 2 && (namesEqual(parts[0], tableRow.name1) ||
                              (!tableRow.name2.empty() && namesEqual(parts[0], tableRow.name2))))
        return parts[1];
    return std::nullopt;
}

std::string clauseName(std::uint8_t attribute) {
    switch (attribute) {
        case layout::kQueryAttrExternalDb:
            return "a select query on an external database";
        case layout::kQueryAttrJoin:
            return "a select query with a join";
        case layout::kQueryAttrWhere:
            return "a select query with WHERE";
        case layout::kQueryAttrGroupBy:
            return "a select query with GROUP BY";
        case layout::kQueryAttrHaving:
            return "a select query with HAVING";
        case layout::kQueryAttrOrderBy:
            return "a select query with ORDER BY";
        default:
            return "a select query with an unknown part (attribute " + std::to_string(attribute) +
                   ")";
    }
}

// Reads a saved query's WHERE, ORDER BY and options into the stage it runs before the statement's
// own. Its columns are the table's, named as the table names them.
Result<Stage> queryStage(const CatalogEntry& query, const std::vector<const QueryRow*>& clauses,
                         std::int16_t options, const std::u16string& topText,
                         const TableDefinition& table, const QueryRow& tableRow) {
    Stage stage;
    for (const QueryRow* row : clauses) {
        if (row->attribute == layout::kQueryAttrWhere) {
            if (stage.where) return cannotRun(query, "a select query with two WHERE clauses");
            auto condition = parseCondition(row->expression);
            if (!condition.ok())
                return Status(condition.status().code(), "the WHERE clause of query " +
                                                             inQuotes(query.name) + ": " +
                                                             condition.status().message());
            stage.where = std::move(*condition);
        } else {
            auto key = parseOrderKey(row->expression);
            if (!key.ok())
                return Status(key.status().code(), "the ORDER BY clause of query " +
                                                       inQuotes(query.name) + ": " +
                                                       key.status().message());
            // Access keeps the direction apart from the expression.
            if (row->name1 == u"D" || row->name1 == u"d") key->descending = true;
            stage.orderBy.push_back(std::move(*key));
        }
    }
    stage.distinct = (options & layout::kQueryOptionDistinct) != 0;
    if ((options & layout::kQueryOptionTop) != 0) {
        std::uint32_t count = 0;
        bool digits = !topText.empty() && topText.size() <= 9;
        for (char16_t c : topText) {
            if (c < u'0' || c > u'9') digits = false;
            count = count * 10 + static_cast<std::uint32_t>(c - u'0');
        }
        if (!digits || count == 0)
            return cannotRun(query, "a select query with TOP " + inQuotes(topText));
        stage.top = count;
        stage.topPercent = (options & layout::kQueryOptionPercent) != 0;
        if (stage.topPercent && count > 100)
            return cannotRun(query, "a select query with TOP " + toUtf8(topText) + " PERCENT");
    }
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        stage.scope.names.push_back(table.columns[i].name);
        stage.scope.columns.push_back(i);
    }
    stage.scope.qualifiers = {tableRow.name1};
    if (!tableRow.name2.empty()) stage.scope.qualifiers.push_back(tableRow.name2);
    stage.scope.sourceName = query.name;
    return stage;
}

Result<ResolvedSource> resolveQuery(DatabaseImpl& database, const CatalogEntry& query) {
    const std::string kind = queryKindName(query.flags);
    if ((query.flags & layout::kQueryKindMask) != layout::kQueryFlagsSelect)
        return cannotRun(query,
                         (kind == "append" || kind == "update" ? "an " : "a ") + kind + " query");

    auto rows = database.catalogue().readQueryRows(database.source(), query);
    JET_TRY(rows);
    const QueryRow* tableRow = nullptr;
    std::int16_t options = 0;
    std::u16string topText;
    std::vector<const QueryRow*> outputs;
    std::vector<const QueryRow*> clauses;
    for (const QueryRow& row : *rows) {
        if (row.attribute == layout::kQueryAttrParameter)
            return Status(StatusCode::missingParameter,
                          "No value given for one or more required parameters.");
    }
    for (const QueryRow& row : *rows) {
        switch (row.attribute) {
            case layout::kQueryAttrStart:
            case layout::kQueryAttrEnd:
                break;
            case layout::kQueryAttrKind:
                if (row.flag != layout::kQueryKindSelect)
                    return cannotRun(query,
                                     "a select query stored with kind " + std::to_string(row.flag));
                break;
            case layout::kQueryAttrOptions:
                options = row.flag;
                topText = row.name1;
                break;
            case layout::kQueryAttrTable:
                if (tableRow != nullptr)
                    return cannotRun(query, "a select query over several tables");
                tableRow = &row;
                break;
            case layout::kQueryAttrColumn:
                outputs.push_back(&row);
                break;
            case layout::kQueryAttrWhere:
            case layout::kQueryAttrOrderBy:
                clauses.push_back(&row);
                break;
            default:
                return cannotRun(query, clauseName(row.attribute));
        }
    }
    if (tableRow == nullptr) return cannotRun(query, "a select query without a table");
    constexpr std::int16_t kKnown = layout::kQueryOptionAllFields |
                                    layout::kQueryOptionOwnerAccess |
                                    layout::kQueryOptionDistinctRow | layout::kQueryOptionDistinct |
                                    layout::kQueryOptionTop | layout::kQueryOptionPercent;
    if ((options & ~kKnown) != 0)
        return cannotRun(query, "a select query with unknown options (" +
                                    std::to_string(options & ~kKnown) + ")");
    // The ORDER BY keys in the order they were written.
    std::stable_sort(clauses.begin(), clauses.end(), [](const QueryRow* a, const QueryRow* b) {
        return a->attribute != b->attribute ? a->attribute < b->attribute : a->order < b->order;
    });

    const CatalogEntry* table = database.catalogue().findUserTable(tableRow->name1);
    if (table == nullptr) {
        if (database.catalogue().findQuery(tableRow->name1) != nullptr)
            return cannotRun(
                query, "a select query over another query (" + inQuotes(tableRow->name1) + ")");
        return Status(StatusCode::notFound, "query " + inQuotes(query.name) + " reads table " +
                                                inQuotes(tableRow->name1) +
                                                ", which does not exist");
    }
    auto definition = database.tableDefinition(*table);
    JET_TRY(definition);

    ResolvedSource resolved{std::move(*definition), {}, query.name, tableRow->name2, {}};
    auto stage = queryStage(query, clauses, options, topText, resolved.table, *tableRow);
    JET_TRY(stage);
    if ((options & layout::kQueryOptionAllFields) != 0) {
        if (!outputs.empty()) return cannotRun(query, "a select query of * and further columns");
        resolved.request = allColumns(resolved.table);
    } else {
        if (outputs.empty()) return cannotRun(query, "a select query without columns");
        for (const QueryRow* output : outputs) {
            const auto columnName = plainColumn(output->expression, *tableRow);
            if (!columnName)
                return cannotRun(query, "a select query with the computed column " +
                                            inQuotes(output->expression));
            const ColumnDefinition* column = resolved.table.findColumn(*columnName);
            if (column == nullptr)
                return Status(StatusCode::notFound, "query " + inQuotes(query.name) +
                                                        " shows column " + inQuotes(*columnName) +
                                                        ", which table " + inQuotes(table->name) +
                                                        " does not have");
            resolved.request.columns.push_back(
                static_cast<std::size_t>(column - resolved.table.columns.data()));
            resolved.request.names.push_back(output->name1.empty() ? column->name : output->name1);
        }
    }
    if (!stage->empty()) {
        stage->outputs = resolved.request.columns;
        resolved.queryStage = std::move(*stage);
    }
    return resolved;
}

Result<ResolvedSource> resolve(DatabaseImpl& database, std::u16string_view name) {
    if (const CatalogEntry* table = database.catalogue().findUserTable(name)) {
        auto definition = database.tableDefinition(*table);
        JET_TRY(definition);
        ResolvedSource resolved{std::move(*definition), {}, table->name, {}, {}};
        resolved.request = allColumns(resolved.table);
        return resolved;
    }
    if (const CatalogEntry* query = database.catalogue().findQuery(name))
        return resolveQuery(database, *query);
    return Status(StatusCode::notFound, "no table or query named " + inQuotes(name));
}

// A value as conditions and ORDER BY see it: numbers of every stored kind (dates as days,
// booleans as -1 and 0), text, or the bytes of a binary, OLE or GUID value.
struct Scalar {
    enum class Kind : std::uint8_t { null, number, text, bytes };
    Kind kind = Kind::null;
    double number = 0;
    std::u16string text;
    std::vector<std::uint8_t> bytes;
};

double decimalValue(const Decimal& decimal) {
    double value = 0;
    for (std::size_t i = decimal.magnitude.size(); i-- > 0;)
        value = value * 4294967296.0 + decimal.magnitude[i];
    value /= std::pow(10.0, decimal.scale);
    return decimal.negative ? -value : value;
}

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
                if constexpr (std::is_same_v<T, bool>)
                    out.number = v ? -1 : 0;
                else if constexpr (std::is_same_v<T, Currency>)
                    out.number = v.tenThousandths / 10000.0;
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
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.kind == Scalar::Kind::bytes) return a.bytes < b.bytes ? -1 : (b.bytes < a.bytes ? 1 : 0);
    const Result<int> order = compareScalars(a, b);
    return order.ok() ? *order : 0;
}

// A condition with its column names resolved and its LIKE patterns compiled.
struct Bound {
    Expression::Kind kind = Expression::Kind::null;
    Expression::Op op = Expression::Op::equal;
    bool negated = false;
    std::size_t column = 0;  // snapshot column
    Scalar constant;
    std::shared_ptr<const LikeMatcher> matcher;
    std::vector<Bound> operands;
};

Result<std::size_t> findColumn(const Scope& scope, const std::u16string& name,
                               const std::u16string& qualifier) {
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
        case Expression::Kind::null:
            return out;
        default:
            break;
    }
    for (const Expression& operand : expression.operands) {
        auto bound = bind(operand, scope, data);
        JET_TRY(bound);
        out.operands.push_back(std::move(*bound));
    }
    if (expression.kind == Expression::Kind::like) {
        const Bound& subject = out.operands.at(0);
        if (subject.kind == Expression::Kind::column) {
            const ColumnInfo& column = data.columns[subject.column];
            if (column.typeCode != layout::kTypeText && column.typeCode != layout::kTypeMemo)
                return Status(StatusCode::unsupported, "LIKE needs a text or memo column; " +
                                                           inQuotes(column.name) + " is " +
                                                           columnTypeName(column.typeCode));
        }
        out.matcher = std::make_shared<const LikeMatcher>(expression.text);
    }
    return out;
}

enum class Truth : std::uint8_t { no, yes, unknown };

Truth negate(Truth t) {
    return t == Truth::unknown ? t : (t == Truth::yes ? Truth::no : Truth::yes);
}

// Evaluates conditions over one row of a snapshot.
class RowEvaluator {
public:
    RowEvaluator(const ResultSet& rows, std::size_t row) : m_rows(rows), m_row(row) {}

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
                return null != node.negated ? Truth::yes : Truth::no;
            }
            case Expression::Kind::like: {
                auto subject = value(node.operands[0]);
                JET_TRY(subject);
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
                if (subject->kind == Scalar::Kind::null) return Truth::unknown;
                if (subject->kind != Scalar::Kind::number)
                    return Status(StatusCode::invalidArgument, kTypeMismatch);
                return subject->number != 0 ? Truth::yes : Truth::no;
            }
        }
    }

private:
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
        return false;
    }

    const ResultSet& m_rows;
    std::size_t m_row;
};

// The values of `columns` in each of `rows`, read once (memos included).
Result<std::vector<std::vector<Scalar>>> readKeys(const ResultSet& all,
                                                  const std::vector<std::size_t>& rows,
                                                  const std::vector<std::size_t>& columns) {
    std::vector<std::vector<Scalar>> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys[i].reserve(columns.size());
        for (std::size_t column : columns) {
            auto cell = all.value(rows[i], column);
            JET_TRY(cell);
            keys[i].push_back(toScalar(std::move(*cell)));
        }
    }
    return keys;
}

int compareKeys(const std::vector<Scalar>& a, const std::vector<Scalar>& b,
                const std::vector<bool>& descending) {
    for (std::size_t k = 0; k < a.size(); ++k) {
        const int order = orderScalars(a[k], b[k]);
        if (order != 0) return descending[k] ? -order : order;
    }
    return 0;
}

// Runs one stage over `rows` (indices into `all`, in their current order): WHERE, then ORDER BY,
// DISTINCT and TOP, as Jet does.
Status applyStage(const ResultSet& all, const Stage& stage, std::vector<std::size_t>& rows) {
    if (stage.where) {
        auto condition = bind(*stage.where, stage.scope, *all.data());
        JET_TRY(condition);
        std::vector<std::size_t> kept;
        for (std::size_t row : rows) {
            auto truth = RowEvaluator(all, row).test(*condition);
            JET_TRY(truth);
            if (*truth == Truth::yes) kept.push_back(row);
        }
        rows = std::move(kept);
    }

    std::vector<std::size_t> keyColumns;
    std::vector<bool> descending;
    for (const OrderKey& key : stage.orderBy) {
        auto column = findColumn(stage.scope, key.column, key.qualifier);
        JET_TRY(column);
        keyColumns.push_back(*column);
        descending.push_back(key.descending);
    }
    std::vector<std::vector<Scalar>> keys;  // ORDER BY values, one entry per row in `rows`
    if (!keyColumns.empty()) {
        auto read = readKeys(all, rows, keyColumns);
        JET_TRY(read);
        std::vector<std::size_t> positions(rows.size());
        for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
        // Stable: rows that tie keep the order in which the table holds them.
        std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
            return compareKeys((*read)[a], (*read)[b], descending) < 0;
        });
        std::vector<std::size_t> sorted;
        sorted.reserve(rows.size());
        for (std::size_t p : positions) {
            sorted.push_back(rows[p]);
            keys.push_back(std::move((*read)[p]));
        }
        rows = std::move(sorted);
    }

    if (stage.distinct && !rows.empty()) {
        // Of the rows whose shown values are all equal (text as = compares it), the first stays.
        auto values = readKeys(all, rows, stage.outputs);
        JET_TRY(values);
        const std::vector<bool> ascending(stage.outputs.size(), false);
        std::vector<std::size_t> positions(rows.size());
        for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
        std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
            return compareKeys((*values)[a], (*values)[b], ascending) < 0;
        });
        std::vector<bool> keep(rows.size(), false);
        for (std::size_t i = 0; i < positions.size(); ++i)
            keep[positions[i]] = i == 0 || compareKeys((*values)[positions[i - 1]],
                                                       (*values)[positions[i]], ascending) != 0;
        std::vector<std::size_t> kept;
        std::vector<std::vector<Scalar>> keptKeys;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!keep[i]) continue;
            kept.push_back(rows[i]);
            if (!keys.empty()) keptKeys.push_back(std::move(keys[i]));
        }
        rows = std::move(kept);
        keys = std::move(keptKeys);
    }

    if (stage.top) {
        std::size_t count = *stage.top;
        if (stage.topPercent)
            count = static_cast<std::size_t>(
                std::ceil(static_cast<double>(rows.size()) * *stage.top / 100.0));
        // TOP does not choose between rows that tie on the ORDER BY keys: all of them stay.
        if (!keys.empty())
            while (count > 0 && count < rows.size() &&
                   compareKeys(keys[count - 1], keys[count], descending) == 0)
                ++count;
        if (count < rows.size()) rows.resize(count);
    }
    return {};
}

// The rows of `all` at `rows`, in that order, showing `columns` (snapshot indices) as `names`.
ResultSet project(const ResultSet& all, const std::vector<std::size_t>& rows,
                  const std::vector<std::size_t>& columns,
                  const std::vector<std::u16string>& names) {
    const ResultSetData& from = *all.data();
    std::vector<std::size_t> tableColumns;
    for (std::size_t column : columns) tableColumns.push_back(from.tableColumns[column]);
    std::vector<std::uint32_t> picks;
    picks.reserve(rows.size());
    for (std::size_t row : rows) picks.push_back(static_cast<std::uint32_t>(from.tableRow(row)));
    return ResultSet(makeSnapshot(from.source, from.rows, tableColumns, names, std::move(picks)));
}

// The statement's WHERE is a lone `column LIKE 'pattern'`: the scan can test it as it reads.
bool isPlainLike(const SelectStatement& statement) {
    return statement.where && statement.where->kind == Expression::Kind::like &&
           !statement.where->negated &&
           statement.where->operands.at(0).kind == Expression::Kind::column &&
           statement.where->operands[0].qualifier.empty() && statement.orderBy.empty() &&
           !statement.distinct && !statement.top;
}

}  // namespace

Result<ResultSet> execute(DatabaseImpl& database, const SelectStatement& statement) {
    auto resolved = resolve(database, statement.source);
    JET_TRY(resolved);
    SnapshotRequest& request = resolved->request;
    const bool plain =
        !statement.where && statement.orderBy.empty() && !statement.distinct && !statement.top;
    if (!resolved->queryStage && (plain || isPlainLike(statement))) {
        std::optional<LikeMatcher> matcher;
        if (statement.where) {
            const std::u16string& columnName = statement.where->operands[0].text;
            std::optional<std::size_t> position;
            for (std::size_t i = 0; i < request.names.size(); ++i)
                if (namesEqual(request.names[i], columnName)) {
                    position = i;
                    break;
                }
            if (!position)
                return Status(StatusCode::notFound, "no column named " + inQuotes(columnName) +
                                                        " in " + inQuotes(resolved->name));
            const ColumnDefinition& column = resolved->table.columns[request.columns[*position]];
            if (column.type != layout::kTypeText && column.type != layout::kTypeMemo)
                return Status(StatusCode::unsupported, "LIKE needs a text or memo column; " +
                                                           inQuotes(column.name) + " is " +
                                                           columnTypeName(column.type));
            matcher.emplace(statement.where->text);
            request.filterColumn = request.columns[*position];
            request.filter = [&matcher](std::u16string_view text) {
                return matcher->matches(text);
            };
        }
        auto rows = database.currentRows(resolved->table);
        JET_TRY(rows);
        if (request.filterColumn &&
            resolved->table.columns[*request.filterColumn].type == layout::kTypeText) {
            // Titles: matched in their folded form, kept with the rows for the next filter.
            auto folded = database.foldedTexts(*rows, *request.filterColumn);
            JET_TRY(folded);
            auto picks = (*folded)->matching(*matcher, **rows);
            JET_TRY(picks);
            return ResultSet(makeSnapshot(database.sharedSource(), std::move(*rows),
                                          request.columns, request.names, std::move(*picks)));
        }
        if (request.filterColumn) {
            // Memos: searched as stored, one at a time.
            auto picks = matchingMemos(database.source(), **rows, *request.filterColumn, *matcher);
            JET_TRY(picks);
            return ResultSet(makeSnapshot(database.sharedSource(), std::move(*rows),
                                          request.columns, request.names, std::move(*picks)));
        }
        return takeSnapshot(database.sharedSource(), std::move(*rows), request);
    }

    // Every column of every row, then the saved query's clauses and the statement's in turn.
    auto tableRows = database.currentRows(resolved->table);
    JET_TRY(tableRows);
    auto all =
        takeSnapshot(database.sharedSource(), std::move(*tableRows), allColumns(resolved->table));
    JET_TRY(all);
    std::vector<std::size_t> rows(all->rowCount());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    if (resolved->queryStage) JET_TRY(applyStage(*all, *resolved->queryStage, rows));

    Stage outer;
    outer.where = statement.where;
    outer.orderBy = statement.orderBy;
    outer.distinct = statement.distinct;
    outer.top = statement.top;
    outer.topPercent = statement.topPercent;
    outer.scope.names = request.names;
    outer.scope.columns = request.columns;
    outer.scope.qualifiers = {statement.source, resolved->name, resolved->table.name};
    outer.scope.sourceName = resolved->name;
    outer.outputs = request.columns;
    JET_TRY(applyStage(*all, outer, rows));
    return project(*all, rows, request.columns, request.names);
}

Result<ResultSet> execute(DatabaseImpl& database, std::u16string_view text) {
    auto statement = parseSelect(text);
    JET_TRY(statement);
    return execute(database, *statement);
}

Result<ResultSet> openByName(DatabaseImpl& database, std::u16string_view name) {
    return execute(database,
                   SelectStatement{std::u16string(name), std::nullopt, {}, false, {}, false});
}

Result<bool> checkByName(DatabaseImpl& database, std::u16string_view name) {
    // The same resolution as an open: the catalogue, the query's definition rows and the
    // table definition are read, the table's data pages are not.
    auto resolved = resolve(database, name);
    JET_TRY(resolved);
    return !resolved->queryStage.has_value();
}

}  // namespace jet::sql
