#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "jet/result_set.h"
#include "jet/status.h"
#include "pager/page_source.h"
#include "read/catalogue.h"
#include "read/table_definition.h"
#include "read/table_rows.h"
#include "sql/folded_texts.h"
#include "sql/statement.h"

namespace jet::sql {

// What a statement reads of an open database: its pages, its catalogue, its tables' definitions
// and the rows (and folded titles) kept from earlier statements.
class DatabaseView {
public:
    virtual ~DatabaseView() = default;

    virtual const PageSource& source() const = 0;
    virtual std::shared_ptr<PageSource> sharedSource() const = 0;
    virtual const Catalogue& catalogue() const = 0;
    virtual Result<TableDefinition> tableDefinition(const CatalogEntry& table) const = 0;
    // The rows of `table` as the file holds them now. Called under the shared lock.
    virtual Result<std::shared_ptr<const TableRows>> currentRows(const TableDefinition& table) = 0;
    // The folded values of text column `column` of `rows` (as currentRows gave them).
    virtual Result<std::shared_ptr<const FoldedTexts>> foldedTexts(
        const std::shared_ptr<const TableRows>& rows, std::size_t column) = 0;
};

// Runs a SELECT (statement.h) on an open database.
//
// The source is a user table or a saved select query over one table (its columns, or all of
// them, with no parameters, joins, GROUP BY or HAVING), found by name ignoring case. The query's
// own WHERE, ORDER BY, DISTINCT and TOP run first, over the table's columns; then the
// statement's, over the query's columns. In each: WHERE keeps the rows for which the condition
// is true (not false, not unknown), ORDER BY sorts stably (null first, text in the order of
// compareText), DISTINCT keeps the first of equal rows, and TOP keeps the first n rows and
// every row that ties with the last of them on the ORDER BY keys.
//
// Errors: notFound for an unknown source or column (names in quotes); missingParameter "No value
// given for one or more required parameters." for a query with parameters; unsupported for any
// other query form (naming the query and its kind) and for LIKE on a column that is neither
// text nor memo; syntaxError for a saved query's clause that cannot be read (naming the query);
// invalidArgument "Data type mismatch in criteria expression." for text compared with a number;
// corrupt / ioError from the scan.
Result<ResultSet> execute(DatabaseView& database, const SelectStatement& statement);
// Parses `text` first; syntaxError from the parser.
Result<ResultSet> execute(DatabaseView& database, std::u16string_view text);
// Every row of a table or saved query.
Result<ResultSet> openByName(DatabaseView& database, std::u16string_view name);
// openByName's errors that come before any row is read (see Database::checkByName).
Result<bool> checkByName(DatabaseView& database, std::u16string_view name);

}  // namespace jet::sql
