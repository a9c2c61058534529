#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jet/result_set.h"
#include "jet/status.h"
#include "jet/value.h"
#include "read/result_set_data.h"
#include "sql/like.h"
#include "sql/statement.h"

namespace jet::sql {

// A name in double quotes, for messages.
std::string inQuotes(std::u16string_view name);

// How a WHERE or ORDER BY clause names columns: the names it sees and the snapshot columns they
// stand for, and the table names a qualified reference may use.
struct Scope {
    std::vector<std::u16string> names;
    std::vector<std::size_t> columns;  // snapshot column indices, one per name
    std::vector<std::u16string> qualifiers;
    std::u16string sourceName;  // for messages
};

// A value as conditions and ORDER BY see it: numbers of every stored kind (dates as days,
// booleans as -1 and 0), text, or the bytes of a binary, OLE or GUID value.
struct Scalar {
    enum class Kind : std::uint8_t { null, number, text, bytes };
    Kind kind = Kind::null;
    double number = 0;
    std::u16string text;
    std::vector<std::uint8_t> bytes;
};

Scalar toScalar(Value value);
// Orders two values that are not null. Errors: a number against text, and anything against
// binary data, are the type mismatch Jet reports.
Result<int> compareScalars(const Scalar& a, const Scalar& b);
// The order of ORDER BY and DISTINCT, defined for every pair of one column's values: null
// first, then by compareScalars; bytes by their bytes.
int orderScalars(const Scalar& a, const Scalar& b);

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

// The snapshot column `qualifier.name` stands for. Errors: notFound naming the column and the
// source.
Result<std::size_t> findColumn(const Scope& scope, const std::u16string& name,
                               const std::u16string& qualifier);
// Resolves a condition's column names and compiles its LIKE patterns. Errors: notFound for an
// unknown column, unsupported for LIKE on a column that is neither text nor memo.
Result<Bound> bind(const Expression& expression, const Scope& scope, const ResultSetData& data);

enum class Truth : std::uint8_t { no, yes, unknown };

// Whether row `row` of `rows` meets `condition`.
Result<Truth> test(const Bound& condition, const ResultSet& rows, std::size_t row);

}  // namespace jet::sql
