#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/status.h"

namespace jet::sql {

// `<column> LIKE '<pattern>'`.
struct LikeCondition {
    std::u16string column;
    std::u16string pattern;  // the literal's content, '' already turned into one quote
};

// A condition or a value in a WHERE clause.
struct Expression {
    enum class Kind : std::uint8_t {
        column,      // `text`: the column's name; `qualifier`: the table name before it, if any
        text,        // `text`: a string literal
        number,      // `number`
        null,        // NULL
        compare,     // operands[0] `op` operands[1]
        like,        // operands[0] LIKE `text` (the pattern); `negated` for NOT LIKE
        in,          // operands[0] IN (operands[1], ...); `negated` for NOT IN
        isNull,      // operands[0] IS NULL; `negated` for IS NOT NULL
        logicalAnd,  // every operand (two or more)
        logicalOr,   // any operand (two or more)
        logicalNot,  // operands[0]
    };
    enum class Op : std::uint8_t { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual };

    Kind kind = Kind::null;
    Op op = Op::equal;
    bool negated = false;
    std::u16string text;
    std::u16string qualifier;
    double number = 0;
    std::vector<Expression> operands;

    Expression() = default;
    // The one condition that the program's title filter and searches send.
    Expression(LikeCondition condition);  // NOLINT(google-explicit-constructor)
};

struct OrderKey {
    std::u16string column;
    std::u16string qualifier;  // the table name before the column, if any
    bool descending = false;
};

// SELECT [DISTINCT] [TOP n [PERCENT]] * FROM <source> [WHERE <condition>]
//   [ORDER BY <column> [ASC | DESC], ...] [;]
struct SelectStatement {
    std::u16string source;  // a table or saved query name, brackets removed
    std::optional<Expression> where;
    std::vector<OrderKey> orderBy;
    bool distinct = false;
    std::optional<std::uint32_t> top;  // a row count, or a percentage when `topPercent`
    bool topPercent = false;
};

// Parses the SELECT statements above. Keywords are matched in any case; white space is space,
// tab, CR, LF (also VT and FF). Names are plain identifiers (letters, including non-ASCII
// letters, digits and underscores, not starting with a digit; keywords are reserved) or any text
// in square brackets, optionally after a table name and a dot. Conditions: comparisons (= <> <
// <= > >=), [NOT] LIKE 'pattern', [NOT] IN (values), BETWEEN x AND y, IS [NOT] NULL, AND, OR,
// NOT and parentheses; values are column names, 'text' (or "text"), numbers, TRUE, FALSE and
// NULL. Fails with StatusCode::syntaxError and a message such as "syntax error at position 15:
// expected FROM", where the position is 1-based and counts characters (a surrogate pair is one
// character); the end of the text is the position after its last character.
Result<SelectStatement> parseSelect(std::u16string_view text);

// Parses a condition on its own, as a saved query keeps its WHERE clause. Positions in messages
// count within `text`.
Result<Expression> parseCondition(std::u16string_view text);

// Parses a saved query's ORDER BY entry: a column, optionally after a table name and a dot, and
// optionally followed by ASC or DESC.
Result<OrderKey> parseOrderKey(std::u16string_view text);

}  // namespace jet::sql
