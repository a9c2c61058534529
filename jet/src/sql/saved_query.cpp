/*
 * Turns a source name from a statement into a ResolvedSource: either a user table shown whole, or
 * a saved select query reduced to its one table, the columns it shows and a Stage holding its own
 * WHERE, ORDER BY, DISTINCT and TOP. resolve tries user tables, then saved queries, and looks up
 * system tables only to give a clearer error. resolveQuery reads the query's catalogue rows and
 * refuses any kind, clause or option it cannot run, each with an unsupported status that names the
 * part. It then builds the stage with queryStage and maps each shown column through plainColumn.
 * The request's column numbers are positions in the resolved table definition's columns.
 */
#include "sql/saved_query.h"

#include "format/layout.h"
#include "format/names.h"
#include "read/catalogue.h"

namespace jet::sql {

namespace {

// Every refusal goes through here; `what` names the part that stops the query, such as "a select
// query with a join", and is followed by the list of what can run.
Status cannotRun(const CatalogEntry& query, const std::string& what) {
    return {StatusCode::unsupported,
            "query " + inQuotes(query.name) + " is " + what +
                "; only select queries over one table without parameters, joins, GROUP BY or "
                "HAVING can be run"};
}

// Returns the column name when an output expression is a bare column, optionally qualified by the
// table's name or alias; nullopt means a computed column. "[Order Date]" gives "Order Date", "T.x"
// gives "x" only when T matches name1 or name2, and "a.b.c" or "x+1" give nullopt.
std::optional<std::u16string> plainColumn(std::u16string_view expression,
                                          const QueryRow& tableRow) {
    std::vector<std::u16string> parts;
    std::size_t i = 0;
    while (i < expression.size()) {
        std::u16string part;
        if (expression[i] == u'[') {
            // A bracketed part runs to the first close bracket, so it may hold any other
            // character, dots included; an unclosed bracket counts as an expression.
            const std::size_t close = expression.find(u']', i + 1);
            if (close == std::u16string_view::npos) return std::nullopt;
            part = std::u16string(expression.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // Code units of 0x80 and above pass the check below, so non-ASCII names are accepted
            // as plain parts.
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
        // An empty part, as from "[]" or a leading dot in ".x", makes the expression not a plain
        // column.
        if (part.empty()) return std::nullopt;
        parts.push_back(std::move(part));
        if (i < expression.size()) {
            if (expression[i] != u'.') return std::nullopt;
            ++i;
            // A trailing dot, as in "T.", is refused rather than read as an empty last part.
            if (i == expression.size()) return std::nullopt;
        }
    }
    // A single part is not checked here; resolveQuery's findColumn decides whether the table has
    // it.
    if (parts.size() == 1) return parts[0];
    if (parts.size() == 2 && (namesEqual(parts[0], tableRow.name1) ||
                              (!tableRow.name2.empty() && namesEqual(parts[0], tableRow.name2))))
        return parts[1];
    return std::nullopt;
}

// Builds the refusal wording for a row attribute that resolveQuery does not handle; unlisted
// values show their number, for example "attribute 9".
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
            // A second WHERE row is refused rather than combined with the first.
            if (stage.where) return cannotRun(query, "a select query with two WHERE clauses");
            auto condition = parseCondition(row->expression);
            if (!condition.ok())
                return Status(condition.status().code(), "the WHERE clause of query " +
                                                             inQuotes(query.name) + ": " +
                                                             condition.status().message());
            stage.where = std::move(*condition);
        } else {
            // Any row that is not WHERE is taken as ORDER BY, since resolveQuery passes only those
            // two kinds here.
            auto key = parseOrderKey(row->expression);
            if (!key.ok())
                return Status(key.status().code(), "the ORDER BY clause of query " +
                                                       inQuotes(query.name) + ": " +
                                                       key.status().message());
            // Access keeps the direction apart from the expression.
            if (row->name1 == u"D" || row->name1 == u"d") key->descending = true;
            // Keys keep the order of `clauses`, which resolveQuery has already sorted by each
            // row's order field.
            stage.orderBy.push_back(std::move(*key));
        }
    }
    stage.distinct = (options & layout::kQueryOptionDistinct) != 0;
    if ((options & layout::kQueryOptionTop) != 0) {
        std::uint32_t count = 0;
        // TOP needs 1 to 9 decimal digits, so the count stays below 10^9 and fits in 32 bits. The
        // loop also accumulates non-digits, but `digits` then rejects the result. For example,
        // "25" gives 2*10+5 = 25, while "0" is refused as a zero count.
        bool digits = !topText.empty() && topText.size() <= 9;
        for (char16_t c : topText) {
            if (c < u'0' || c > u'9') digits = false;
            count = count * 10 + static_cast<std::uint32_t>(c - u'0');
        }
        if (!digits || count == 0)
            return cannotRun(query, "a select query with TOP " + inQuotes(topText));
        stage.top = count;
        stage.topPercent = (options & layout::kQueryOptionPercent) != 0;
        // A percentage above 100 is refused; TOP 100 PERCENT is accepted.
        if (stage.topPercent && count > 100)
            return cannotRun(query, "a select query with TOP " + toUtf8(topText) + " PERCENT");
    }
    // The scope lists every column of the table, not only the shown ones, so WHERE and ORDER BY
    // may name columns the query does not output.
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        stage.scope.names.push_back(table.columns[i].name);
        stage.scope.columns.push_back(i);
    }
    // Both the table name and the alias are accepted as qualifiers, so either "T.col" form
    // resolves.
    stage.scope.qualifiers = {tableRow.name1};
    if (!tableRow.name2.empty()) stage.scope.qualifiers.push_back(tableRow.name2);
    stage.scope.sourceName = query.name;
    return stage;
}

Result<ResolvedSource> resolveQuery(DatabaseView& database, const CatalogEntry& query) {
    // The kind name is computed before the check so that the message can say, for example, "an
    // append query".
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
    // Parameter rows are checked in a separate first pass, so a parameter query reports
    // missingParameter even when it has other parts that would be refused.
    for (const QueryRow& row : *rows) {
        if (row.attribute == layout::kQueryAttrParameter)
            return Status(StatusCode::missingParameter,
                          "No value given for one or more required parameters.");
    }
    for (const QueryRow& row : *rows) {
        switch (row.attribute) {
            // Start and end rows carry nothing this code uses.
            case layout::kQueryAttrStart:
            case layout::kQueryAttrEnd:
                break;
            case layout::kQueryAttrKind:
                if (row.flag != layout::kQueryKindSelect)
                    return cannotRun(query,
                                     "a select query stored with kind " + std::to_string(row.flag));
                break;
            case layout::kQueryAttrOptions:
                // The options row holds the flag bits, with TOP's text in name1; a later options
                // row replaces an earlier one.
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
                // Any other attribute, such as a join, GROUP BY or HAVING, stops the query with
                // its own wording.
                return cannotRun(query, clauseName(row.attribute));
        }
    }
    if (tableRow == nullptr) return cannotRun(query, "a select query without a table");
    // Option bits outside this set are refused. Of those inside it, only AllFields, Distinct, Top
    // and Percent change what is read.
    constexpr std::int16_t kKnown = layout::kQueryOptionAllFields |
                                    layout::kQueryOptionOwnerAccess |
                                    layout::kQueryOptionDistinctRow | layout::kQueryOptionDistinct |
                                    layout::kQueryOptionTop | layout::kQueryOptionPercent;
    if ((options & ~kKnown) != 0)
        return cannotRun(query, "a select query with unknown options (" +
                                    std::to_string(options & ~kKnown) + ")");
    // The ORDER BY keys in the order they were written.
    std::stable_sort(clauses.begin(), clauses.end(), [](const QueryRow* a, const QueryRow* b) {
        // Ordering by attribute first keeps WHERE and ORDER BY rows apart; ties on `order` keep
        // their catalogue order because the sort is stable.
        return a->attribute != b->attribute ? a->attribute < b->attribute : a->order < b->order;
    });

    // The source must be a user table; a saved query used as a source is refused, not resolved in
    // turn.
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

    // The name is the query's own, the alias is the table row's name2, and the optional stage is
    // filled in only at the end.
    ResolvedSource resolved{std::move(*definition), {}, query.name, tableRow->name2, {}};
    auto stage = queryStage(query, clauses, options, topText, resolved.table, *tableRow);
    JET_TRY(stage);
    // AllFields stands for *, which cannot be combined with listed columns.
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
            // The column's number is its position in resolved.table.columns, found by pointer
            // difference from the vector's start.
            resolved.request.columns.push_back(
                static_cast<std::size_t>(column - resolved.table.columns.data()));
            // A non-empty name1 on the output row renames the column; otherwise the table's
            // spelling is shown.
            resolved.request.names.push_back(output->name1.empty() ? column->name : output->name1);
        }
    }
    // The stage is kept only when it is not empty. Its outputs become the shown column numbers, so
    // it knows which columns to pass on.
    if (!stage->empty()) {
        stage->outputs = resolved.request.columns;
        resolved.queryStage = std::move(*stage);
    }
    return resolved;
}

}  // namespace

// User tables are looked up first, so a table and a saved query with the same name resolve to the
// table.
Result<ResolvedSource> resolve(DatabaseView& database, std::u16string_view name) {
    if (const CatalogEntry* table = database.catalogue().findUserTable(name)) {
        auto definition = database.tableDefinition(*table);
        JET_TRY(definition);
        // The name is the catalogue's spelling, which may differ in case from the name the
        // statement used.
        ResolvedSource resolved{std::move(*definition), {}, table->name, {}, {}};
        resolved.request = allColumns(resolved.table);
        return resolved;
    }
    if (const CatalogEntry* query = database.catalogue().findQuery(name))
        return resolveQuery(database, *query);
    if (const CatalogEntry* system = database.catalogue().findSystemTable(name))
        return Status(StatusCode::notFound,
                      inQuotes(system->name) +
                          " is a system table (the database's own bookkeeping); statements and "
                          "names read user tables and saved queries only");
    return Status(StatusCode::notFound, "no table or query named " + inQuotes(name));
}

}  // namespace jet::sql
