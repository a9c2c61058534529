/*
 * Runs a SELECT against a DatabaseView by one of two paths. When the source resolves to a table
 * rather than a saved query, and the statement has no clauses or only a lone `column LIKE` test,
 * the current rows are snapshotted directly, with the LIKE applied while picking rows. Otherwise
 * every column of every row is snapshotted, and a list of row indices is narrowed first by the
 * saved query's stage and then by a stage built from the statement. The surviving rows are then
 * projected onto the requested columns. openByName and checkByName go through the same name
 * resolution.
 */
#include "sql/executor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "format/layout.h"
#include "format/names.h"
#include "read/catalogue.h"
#include "read/result_set_data.h"
#include "read/table_scan.h"
#include "sql/collation.h"
#include "sql/folded_texts.h"
#include "sql/like.h"
#include "sql/memo_search.h"
#include "sql/ordering.h"
#include "sql/saved_query.h"

namespace jet::sql {

namespace {

// The statement's WHERE is a lone `column LIKE 'pattern'`: the scan can test it as it reads.
bool isPlainLike(const SelectStatement& statement) {
    // A qualified column, NOT LIKE, or any ORDER BY, DISTINCT or TOP sends the statement down the
    // general path instead.
    return statement.where && statement.where->kind == Expression::Kind::like &&
           !statement.where->negated &&
           statement.where->operands.at(0).kind == Expression::Kind::column &&
           statement.where->operands[0].qualifier.empty() && statement.orderBy.empty() &&
           !statement.distinct && !statement.top;
}

}  // namespace

Result<ResultSet> execute(DatabaseView& database, const SelectStatement& statement) {
    auto resolved = resolve(database, statement.source);
    JET_TRY(resolved);
    SnapshotRequest& request = resolved->request;
    const bool plain =
        !statement.where && statement.orderBy.empty() && !statement.distinct && !statement.top;
    // A saved query always takes the general path, because its own clauses must run before the
    // statement's.
    if (!resolved->queryStage && (plain || isPlainLike(statement))) {
        std::optional<LikeMatcher> matcher;
        if (statement.where) {
            const std::u16string& columnName = statement.where->operands[0].text;
            std::optional<std::size_t> position;
            // The LIKE column is looked up among the requested names, and the first equal name
            // wins. Its position maps to a table column through request.columns.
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
            // The filter captures the local matcher by reference, so it is only valid while this
            // call runs.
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
            // The picks are indices into the rows just read, in row order.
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
        // No filter: the snapshot holds every current row in the requested columns.
        return takeSnapshot(database.sharedSource(), std::move(*rows), request);
    }

    // Every column of every row, then the saved query's clauses and the statement's in turn.
    auto tableRows = database.currentRows(resolved->table);
    JET_TRY(tableRows);
    auto all =
        takeSnapshot(database.sharedSource(), std::move(*tableRows), allColumns(resolved->table));
    JET_TRY(all);
    // This starts as the identity list 0..n-1; each stage narrows and reorders it in place.
    std::vector<std::size_t> rows(all->rowCount());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    // The saved query's stage runs first, naming table columns; the statement's stage then sees
    // only what it kept.
    if (resolved->queryStage) JET_TRY(applyStage(*all, *resolved->queryStage, rows));

    Stage outer;
    outer.where = statement.where;
    outer.orderBy = statement.orderBy;
    outer.distinct = statement.distinct;
    outer.top = statement.top;
    outer.topPercent = statement.topPercent;
    outer.scope.names = request.names;
    outer.scope.columns = request.columns;
    // A reference may be qualified by the source as written, the resolved name or the table's own
    // name.
    outer.scope.qualifiers = {statement.source, resolved->name, resolved->table.name};
    outer.scope.sourceName = resolved->name;
    outer.outputs = request.columns;
    JET_TRY(applyStage(*all, outer, rows));
    // Only the requested columns of the rows still listed, in their final order, reach the result.
    return project(*all, rows, request.columns, request.names);
}

Result<ResultSet> execute(DatabaseView& database, std::u16string_view text) {
    auto statement = parseSelect(text);
    JET_TRY(statement);
    return execute(database, *statement);
}

Result<ResultSet> openByName(DatabaseView& database, std::u16string_view name) {
    // A statement naming only the source, with every other field empty or false, so a table takes
    // the plain path.
    return execute(database,
                   SelectStatement{std::u16string(name), std::nullopt, {}, false, {}, false});
}

Result<bool> checkByName(DatabaseView& database, std::u16string_view name) {
    // The same resolution as an open: the catalogue, the query's definition rows and the
    // table definition are read, the table's data pages are not.
    auto resolved = resolve(database, name);
    JET_TRY(resolved);
    // True for a table, false for a saved query; an unknown name or unsupported query form comes
    // back as resolve's error instead.
    return !resolved->queryStage.has_value();
}

}  // namespace jet::sql
