/*
 * Parses SELECT statements, and also conditions and ORDER BY keys given on their own, into
 * SelectStatement, Expression and OrderKey values. Parser reads tokens through TokenCursor.
 * parseStatement accepts SELECT [DISTINCT|DISTINCTROW|ALL] [TOP n [PERCENT]] * FROM name [WHERE
 * condition] [ORDER BY keys] [;]. A condition descends from parseOr through AND runs, NOT and
 * predicates down to operands, and a parenthesis recurses back into parseOr with a deeper depth
 * that kMaxDepth caps. Each entry point builds a fresh Parser over the whole text.
 */
#include <array>
#include <charconv>
#include <limits>

#include "jet/value.h"
#include "sql/lexer.h"
#include "sql/statement.h"
#include "sql/token_cursor.h"

namespace jet::sql {

// The result is a like node with the pattern in `text` and one operand, a column node named by the
// condition's column; no qualifier is set.
Expression::Expression(LikeCondition condition)
    : kind(Kind::like), text(std::move(condition.pattern)) {
    Expression column;
    column.kind = Kind::column;
    column.text = std::move(condition.column);
    operands.push_back(std::move(column));
}

namespace {

// A bare identifier that is one of these words cannot be a name; in brackets it can.
constexpr std::array<std::string_view, 22> kReservedWords = {
    "SELECT",   "FROM",        "WHERE",   "LIKE",  "AND",   "OR",  "NOT",  "IN",
    "IS",       "NULL",        "BETWEEN", "ORDER", "BY",    "ASC", "DESC", "TOP",
    "DISTINCT", "DISTINCTROW", "PERCENT", "TRUE",  "FALSE", "ALL"};

bool isReserved(const Token& token) {
    for (std::string_view word : kReservedWords) {
        if (Lexer::isKeyword(token, word)) return true;
    }
    return false;
}

// Conditions nest through parentheses and NOT; this bounds the recursion on hostile text.
constexpr int kMaxDepth = 200;

class Parser : TokenCursor {
public:
    explicit Parser(std::u16string_view text) : TokenCursor(text) {}

    Result<SelectStatement> parseStatement() {
        SelectStatement statement;
        JET_TRY(advance());
        JET_TRY(expectKeyword("SELECT"));
        // DISTINCT sets the flag. DISTINCTROW and ALL are accepted and change nothing.
        if (Lexer::isKeyword(m_token, "DISTINCT")) {
            statement.distinct = true;
            JET_TRY(advance());
        } else if (Lexer::isKeyword(m_token, "DISTINCTROW") || Lexer::isKeyword(m_token, "ALL")) {
            // Over one table every row is distinct already.
            JET_TRY(advance());
        }
        if (Lexer::isKeyword(m_token, "TOP")) {
            JET_TRY(advance());
            if (m_token.kind != Token::Kind::number) return expected("a whole number after TOP");
            std::uint32_t count = 0;
            const std::string digits = toUtf8(m_token.text);
            // The whole token must be digits that fit in 32 bits. A value above 4294967295 makes
            // from_chars report an error, and 0 is refused as well.
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), count);
            if (error != std::errc() || end != digits.data() + digits.size() || count == 0)
                return expected("a whole number from 1 to 4294967295 after TOP");
            statement.top = count;
            JET_TRY(advance());
            if (Lexer::isKeyword(m_token, "PERCENT")) {
                // A percentage may be at most 100; the count itself was already checked to be at
                // least 1.
                if (count > 100) return syntaxError(m_token.position, "TOP PERCENT above 100");
                statement.topPercent = true;
                JET_TRY(advance());
            }
        }
        // The select list can only be *.
        if (m_token.kind != Token::Kind::star) return expected("*");
        JET_TRY(advance());
        JET_TRY(expectKeyword("FROM"));
        JET_TRY(name("table name", statement.source));

        if (Lexer::isKeyword(m_token, "WHERE")) {
            JET_TRY(advance());
            auto condition = parseOr(0);
            JET_TRY(condition);
            statement.where = std::move(*condition);
        }
        if (Lexer::isKeyword(m_token, "ORDER")) {
            JET_TRY(advance());
            JET_TRY(expectKeyword("BY"));
            for (;;) {
                auto key = orderKey();
                JET_TRY(key);
                statement.orderBy.push_back(std::move(*key));
                if (!isOther(u",")) break;
                JET_TRY(advance());
            }
        }

        // After a semicolon nothing else may follow.
        if (m_token.kind == Token::Kind::semicolon) {
            JET_TRY(advance());
            if (m_token.kind != Token::Kind::end) return expected("end of statement");
        } else if (m_token.kind != Token::Kind::end) {
            if (!statement.orderBy.empty()) return expected(", ; or end of statement");
            if (statement.where) return expected("ORDER BY, ; or end of statement");
            return expected("WHERE, ORDER BY, ; or end of statement");
        }
        return statement;
    }

    // The first advance loads the first token. The whole text must be one condition; anything left
    // after it is an error.
    Result<Expression> parseWholeCondition() {
        JET_TRY(advance());
        auto condition = parseOr(0);
        JET_TRY(condition);
        if (m_token.kind != Token::Kind::end) return expected("AND, OR or end of condition");
        return condition;
    }

    // Like parseWholeCondition: exactly one key, with its optional direction, and nothing after
    // it.
    Result<OrderKey> parseWholeOrderKey() {
        JET_TRY(advance());
        auto key = orderKey();
        JET_TRY(key);
        if (m_token.kind != Token::Kind::end) return expected("ASC, DESC or end of ORDER BY");
        return key;
    }

private:
    // The token's text is moved out, which is harmless because advance replaces the token right
    // after.
    Status name(std::string_view what, std::u16string& out) {
        const bool plain = m_token.kind == Token::Kind::identifier && !isReserved(m_token);
        if (!plain && m_token.kind != Token::Kind::bracketed) return expected(what);
        out = std::move(m_token.text);
        return advance();
    }

    bool atName() const {
        return (m_token.kind == Token::Kind::identifier && !isReserved(m_token)) ||
               m_token.kind == Token::Kind::bracketed;
    }

    // `name` or `table.name`: the column in `column`, the table in `qualifier`.
    Status columnReference(std::u16string& column, std::u16string& qualifier) {
        JET_TRY(name("column name", column));
        if (isOther(u".")) {
            JET_TRY(advance());
            qualifier = std::move(column);
            JET_TRY(name("column name", column));
        }
        return {};
    }

    // Without ASC or DESC the key is ascending.
    Result<OrderKey> orderKey() {
        OrderKey key;
        JET_TRY(columnReference(key.column, key.qualifier));
        if (Lexer::isKeyword(m_token, "DESC")) {
            key.descending = true;
            JET_TRY(advance());
        } else if (Lexer::isKeyword(m_token, "ASC")) {
            JET_TRY(advance());
        }
        return key;
    }

    // The result has two operands, and op keeps its default until the caller sets it.
    static Expression combine(Expression::Kind kind, Expression left, Expression right) {
        Expression out;
        out.kind = kind;
        out.operands.push_back(std::move(left));
        out.operands.push_back(std::move(right));
        return out;
    }

    // A run of AND (or OR) terms becomes one node with every term as an operand, so that a long
    // run makes a wide tree, not a deep one.
    Result<Expression> parseOr(int depth) {
        // OR binds more loosely than AND: each OR term is an AND run.
        return parseRun(depth, "OR", Expression::Kind::logicalOr);
    }

    // A single term comes back as it is, with no wrapping node. "a=1 AND b=2 AND c=3" becomes one
    // logicalAnd with three operands. depth is passed on unchanged, because a run adds width, not
    // depth.
    Result<Expression> parseRun(int depth, std::string_view keyword, Expression::Kind kind) {
        auto first = kind == Expression::Kind::logicalOr
                         ? parseRun(depth, "AND", Expression::Kind::logicalAnd)
                         : parseNot(depth);
        JET_TRY(first);
        if (!Lexer::isKeyword(m_token, keyword)) return first;
        Expression run;
        run.kind = kind;
        run.operands.push_back(std::move(*first));
        while (Lexer::isKeyword(m_token, keyword)) {
            JET_TRY(advance());
            auto next = kind == Expression::Kind::logicalOr
                            ? parseRun(depth, "AND", Expression::Kind::logicalAnd)
                            : parseNot(depth);
            JET_TRY(next);
            run.operands.push_back(std::move(*next));
        }
        return run;
    }

    Result<Expression> parseNot(int depth) {
        // Each NOT adds one to depth, so a long chain of NOTs also stops at the limit.
        if (depth > kMaxDepth) return syntaxError(m_token.position, "condition nested too deeply");
        if (!Lexer::isKeyword(m_token, "NOT")) return parsePredicate(depth);
        JET_TRY(advance());
        auto operand = parseNot(depth + 1);
        JET_TRY(operand);
        Expression out;
        out.kind = Expression::Kind::logicalNot;
        out.operands.push_back(std::move(*operand));
        return out;
    }

    // The left operand is read first and becomes operands[0]; the token after it decides what kind
    // of node this is.
    Result<Expression> parsePredicate(int depth) {
        auto left = parseOperand(depth);
        JET_TRY(left);
        Expression out;
        out.operands.push_back(std::move(*left));

        static constexpr std::pair<std::u16string_view, Expression::Op> kComparisons[] = {
            {u"=", Expression::Op::equal},   {u"<>", Expression::Op::notEqual},
            {u"<", Expression::Op::less},    {u"<=", Expression::Op::lessOrEqual},
            {u">", Expression::Op::greater}, {u">=", Expression::Op::greaterOrEqual},
        };
        // Only one comparison is taken, so in `a = b = c` the second = is left for the caller,
        // which reports it.
        for (const auto& [text, op] : kComparisons) {
            if (!isOther(text)) continue;
            JET_TRY(advance());
            auto right = parseOperand(depth);
            JET_TRY(right);
            out.kind = Expression::Kind::compare;
            out.op = op;
            out.operands.push_back(std::move(*right));
            return out;
        }
        // IS NULL and IS NOT NULL both become isNull, with NOT stored as negated.
        if (Lexer::isKeyword(m_token, "IS")) {
            JET_TRY(advance());
            if (Lexer::isKeyword(m_token, "NOT")) {
                out.negated = true;
                JET_TRY(advance());
            }
            JET_TRY(expectKeyword("NULL"));
            out.kind = Expression::Kind::isNull;
            return out;
        }
        // A NOT after an operand must lead into LIKE, IN or BETWEEN, and is carried as negated on
        // that node.
        if (Lexer::isKeyword(m_token, "NOT")) {
            out.negated = true;
            JET_TRY(advance());
            if (!Lexer::isKeyword(m_token, "LIKE") && !Lexer::isKeyword(m_token, "IN") &&
                !Lexer::isKeyword(m_token, "BETWEEN"))
                return expected("LIKE, IN or BETWEEN after NOT");
        }
        if (Lexer::isKeyword(m_token, "LIKE")) {
            JET_TRY(advance());
            // The pattern must be a quoted string, not a column or a number.
            if (m_token.kind != Token::Kind::string) return expected("string literal");
            out.kind = Expression::Kind::like;
            out.text = std::move(m_token.text);
            JET_TRY(advance());
            return out;
        }
        if (Lexer::isKeyword(m_token, "IN")) {
            JET_TRY(advance());
            if (!isOther(u"(")) return expected("(");
            // operands holds the tested value first and then at least one list value. Each advance
            // skips the ( or the comma before a value.
            do {
                JET_TRY(advance());
                auto value = parseOperand(depth);
                JET_TRY(value);
                out.operands.push_back(std::move(*value));
            } while (isOther(u","));
            if (!isOther(u")")) return expected(", or )");
            JET_TRY(advance());
            out.kind = Expression::Kind::in;
            return out;
        }
        if (Lexer::isKeyword(m_token, "BETWEEN")) {
            // x BETWEEN a AND b is a <= x AND x <= b.
            JET_TRY(advance());
            auto low = parseOperand(depth);
            JET_TRY(low);
            JET_TRY(expectKeyword("AND"));
            auto high = parseOperand(depth);
            JET_TRY(high);
            // The left operand is copied into the first comparison and moved into the second,
            // since it is needed twice and may be a whole subtree.
            Expression atLeast =
                combine(Expression::Kind::compare, out.operands[0], std::move(*low));
            atLeast.op = Expression::Op::greaterOrEqual;
            Expression atMost =
                combine(Expression::Kind::compare, std::move(out.operands[0]), std::move(*high));
            atMost.op = Expression::Op::lessOrEqual;
            Expression both =
                combine(Expression::Kind::logicalAnd, std::move(atLeast), std::move(atMost));
            // NOT BETWEEN wraps the pair in logicalNot instead of setting a negated flag.
            if (!out.negated) return both;
            Expression negation;
            negation.kind = Expression::Kind::logicalNot;
            negation.operands.push_back(std::move(both));
            return negation;
        }
        // A value on its own: a condition in parentheses, or a column or constant taken for
        // true when it is neither null nor zero.
        return std::move(out.operands[0]);
    }

    // A parenthesized condition goes back to parseOr one level deeper. Its node is returned as it
    // is, so parentheses leave no node of their own.
    Result<Expression> parseOperand(int depth) {
        Expression out;
        if (isOther(u"(")) {
            // This checks >=, where parseNot checks >, so a parenthesis never opens past
            // kMaxDepth.
            if (depth >= kMaxDepth)
                return syntaxError(m_token.position, "condition nested too deeply");
            JET_TRY(advance());
            auto inner = parseOr(depth + 1);
            JET_TRY(inner);
            if (!isOther(u")")) return expected(")");
            JET_TRY(advance());
            return inner;
        }
        if (atName()) {
            out.kind = Expression::Kind::column;
            JET_TRY(columnReference(out.text, out.qualifier));
            return out;
        }
        if (m_token.kind == Token::Kind::string) {
            out.kind = Expression::Kind::text;
            out.text = std::move(m_token.text);
            JET_TRY(advance());
            return out;
        }
        if (atNumber()) {
            auto number = signedNumber();
            JET_TRY(number);
            out.kind = Expression::Kind::number;
            out.number = *number;
            return out;
        }
        if (Lexer::isKeyword(m_token, "TRUE") || Lexer::isKeyword(m_token, "FALSE")) {
            // Jet's true is -1.
            out.kind = Expression::Kind::number;
            out.number = Lexer::isKeyword(m_token, "TRUE") ? -1 : 0;
            JET_TRY(advance());
            return out;
        }
        if (Lexer::isKeyword(m_token, "NULL")) {
            out.kind = Expression::Kind::null;
            JET_TRY(advance());
            return out;
        }
        return expected("a column, a value or (");
    }
};

}  // namespace

// Errors are syntaxError with the position of the token where parsing stopped.
Result<SelectStatement> parseSelect(std::u16string_view text) {
    return Parser(text).parseStatement();
}

Result<Expression> parseCondition(std::u16string_view text) {
    return Parser(text).parseWholeCondition();
}

Result<OrderKey> parseOrderKey(std::u16string_view text) {
    return Parser(text).parseWholeOrderKey();
}

}  // namespace jet::sql
