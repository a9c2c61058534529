#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/column.h"
#include "jet/status.h"
#include "jet/value.h"

namespace jet::sql {

// A constant in a data-changing statement.
struct Literal {
    enum class Kind : std::uint8_t { text, number, null, boolean, date };
    Kind kind = Kind::null;
    std::u16string text;
    double number = 0;  // numbers; dates as days since 1899-12-30
    bool truth = false;
    std::size_t position = 0;  // 1-based, for messages
};

// INSERT INTO <table> [(<column>, ...)] VALUES (<literal>, ...)
// UPDATE <table> SET <column> = <literal>, ... [WHERE <condition>]
// DELETE [*] FROM <table> [WHERE <condition>]
// Literals: 'text' (or "text"), numbers with an optional sign, NULL, TRUE, FALSE and dates as
// #yyyy-mm-dd# or #yyyy-mm-dd hh:mm[:ss]#. The condition is the one SELECT takes, kept as written.
struct ChangeStatement {
    enum class Kind : std::uint8_t { insert, update, remove };
    Kind kind = Kind::insert;
    std::u16string table;
    std::vector<std::u16string> columns;  // INSERT's list (empty: every column), SET's targets
    std::vector<Literal> values;          // one per column
    std::u16string where;                 // the condition's text; empty without WHERE
};

// Whether `text` starts with INSERT, UPDATE or DELETE.
bool isChangeStatement(std::u16string_view text);

// Errors: syntaxError with the 1-based character position, as parseSelect.
Result<ChangeStatement> parseChange(std::u16string_view text);

// The value `literal` gives a column of `column`'s type. Errors: invalidArgument naming table,
// column and the literal's position, for a literal the column cannot take.
Result<Value> valueFor(const ColumnDefinition& column, const Literal& literal,
                       const std::u16string& table);

}  // namespace jet::sql
