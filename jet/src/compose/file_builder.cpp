/*
 * Builds a complete Jet 4 database file from a DatabaseDescription. It first checks the
 * description and works out every table's layout, so an invalid description fails before any file
 * is created. It then reserves the header, global-map and system TDEF pages, and allocates each
 * user table's TDEF pages, whose first page serves as the table's id. Next, one TableWriter per
 * table writes the catalogue rows and the user rows. Usage maps are built from the pages each
 * writer used, and only then are the table definitions written, because they carry those maps' row
 * pointers and the row counts. The global usage map and the header page come last, followed by a
 * commit.
 */
#include "compose/file_builder.h"

#include <cmath>
#include <memory>

#include "compose/catalogue_builder.h"
#include "compose/header_page.h"
#include "compose/table_definition_writer.h"
#include "compose/table_writer.h"
#include "compose/usage_map_builder.h"
#include "format/names.h"
#include "format/table_layout.h"
#include "pager/page_file.h"

namespace jet::build {

namespace {

// Counted in UTF-16 code units, since it is compared with `name.size()` of a u16string_view, so a
// character outside the BMP uses two of the 64.
constexpr std::size_t kMaxNameLength = 64;
// Searched per code unit with `find`, and every character here is ASCII, so casting a match to
// `char` in validateObjectName keeps it intact.
constexpr std::u16string_view kForbiddenNameCharacters = u".!`[]";
// Dates Access can show: years 100 to 9999.
constexpr double kEarliestDate = -657434.0;
// Both bounds are inclusive in validateDescription; NaN and the infinities are rejected there by
// `isfinite`, because every comparison with NaN is false.
constexpr double kLatestDate = 2958466.0;

// Every check in this file reports through this, so each failure reaches the caller as
// invalidArgument carrying the given text.
Status invalid(std::string message) {
    return {StatusCode::invalidArgument, std::move(message)};
}

// Quotes a name as UTF-8 for messages, e.g. u"Orders" becomes 'Orders'.
std::string nameText(std::u16string_view name) {
    return "'" + toUtf8(name) + "'";
}

// A table being built: its layout, TDEF pages and, once written, its pages.
struct PendingTable {
    // Built by msys*Layout() or userTableLayout(). TableWriter keeps a reference to this, so it
    // must not move while the writer exists.
    TableLayout layout;
    // The first entry is the table's id: the catalogue lists it and data pages name it as owner.
    // System tables get a single fixed page; user tables get tableDefinitionPageCount() pages.
    std::vector<std::uint32_t> tdefPages;
    // Created in the row pass and kept until the map pass has read its page lists.
    std::unique_ptr<TableWriter> writer;
    // Filled in by the map pass and consumed by writeTableDefinition.
    TableDefinitionState pendingState;
};

// The enum's value is used directly as the one-byte type code stored in column descriptors and
// passed to columnTypeName.
std::uint8_t columnTypeCode(ColumnType type) {
    return static_cast<std::uint8_t>(type);
}

// Decimal is the only enumerator rejected. The return after the switch handles a value outside the
// enumerators, such as a cast integer.
bool writableType(ColumnType type) {
    switch (type) {
        case ColumnType::boolean:
        case ColumnType::byte:
        case ColumnType::integer:
        case ColumnType::longInteger:
        case ColumnType::currency:
        case ColumnType::single:
        case ColumnType::doubleFloat:
        case ColumnType::dateTime:
        case ColumnType::binary:
        case ColumnType::text:
        case ColumnType::ole:
        case ColumnType::memo:
        case ColumnType::guid:
            return true;
        case ColumnType::decimal:
            return false;
    }
    return false;
}

// Checks and converts a user table into ColumnDrafts in the given column order, returning the
// first problem found. Column names are checked for form and for duplicates. Type-specific lengths
// are set here; types other than text and binary keep ColumnDraft's default length.
Result<TableLayout> userTableLayout(const TableDescription& table) {
    const std::string what = "table " + nameText(table.name);
    if (table.columns.empty()) return invalid(what + " has no columns");
    // Checked before the per-column loop, so an oversized table reports this rather than a column
    // problem.
    if (table.columns.size() > layout::kMaxColumns)
        return invalid(what + " has " + std::to_string(table.columns.size()) +
                       " columns; Jet allows at most " + std::to_string(layout::kMaxColumns));
    std::vector<ColumnDraft> drafts;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDescription& column = table.columns[i];
        // Columns are numbered from 1 in messages: index 0 appears as "column 1 of table 'X'".
        const std::string columnWhat = "column " + std::to_string(i + 1) + " of " + what;
        JET_TRY(validateObjectName(column.name, columnWhat));
        // Each column is compared only with the earlier ones, so the error names the second of two
        // equal names.
        for (std::size_t j = 0; j < i; ++j)
            if (namesEqual(column.name, table.columns[j].name))
                return invalid(what + " has two columns named " + nameText(column.name));
        if (!writableType(column.type))
            return invalid("column " + nameText(column.name) + " of " + what +
                           ": columns of type " + columnTypeName(columnTypeCode(column.type)) +
                           " cannot be written");
        ColumnDraft draft;
        draft.name = column.name;
        draft.type = columnTypeCode(column.type);
        draft.compressible = column.compressible;
        if (column.type == ColumnType::text) {
            if (column.textLength < 1 || column.textLength > 255)
                return invalid("column " + nameText(column.name) + " of " + what +
                               ": a text length of " + std::to_string(column.textLength) +
                               " characters is outside 1..255");
            // Stored in bytes, at two per UTF-16 character: a textLength of 50 gives 100, and 255
            // gives 510.
            draft.length = static_cast<std::uint16_t>(2 * column.textLength);
        } else if (column.type == ColumnType::binary) {
            draft.length = 510;
        }
        drafts.push_back(std::move(draft));
    }
    return makeTableLayout(table.name, drafts, false);
}

// Checks the creation date, then gives tables and queries one shared namespace, in which the four
// system table names are reserved. Tables claim names before queries, so a query that clashes with
// a table is the one reported.
Status validateDescription(const DatabaseDescription& description) {
    if (!std::isfinite(description.creationDate) || description.creationDate < kEarliestDate ||
        description.creationDate > kLatestDate)
        return invalid("the creation date " + std::to_string(description.creationDate) +
                       " is not a date Jet can store");
    const std::u16string_view systemNames[] = {u"MSysObjects", u"MSysACEs", u"MSysQueries",
                                               u"MSysRelationships"};
    // Holds views into the description's strings, which outlive this function's use of them.
    std::vector<std::u16string_view> names;
    // Validates a name's form, rejects reserved and already-claimed names, and only then records
    // it, so a rejected name is never recorded.
    auto claim = [&](std::u16string_view name, const std::string& what) -> Status {
        JET_TRY(validateObjectName(name, what));
        for (std::u16string_view reserved : systemNames)
            if (namesEqual(name, reserved))
                return invalid(what + " " + nameText(name) + " is the name of a system table");
        for (std::u16string_view taken : names)
            if (namesEqual(name, taken))
                return invalid(what + " " + nameText(name) +
                               ": a table or query of that name is already in the database");
        names.push_back(name);
        return {};
    };
    for (const TableDescription& table : description.tables) JET_TRY(claim(table.name, "table"));
    for (const QueryDescription& query : description.queries) {
        JET_TRY(claim(query.name, "query"));
        // The query's table is checked only as a well-formed name; nothing here requires it to be
        // one of the described tables.
        JET_TRY(validateObjectName(query.table, "the table of query " + nameText(query.name)));
    }
    return {};
}

// Rows come either from `table.rows` or, when `source` is set, from that callback alone. The
// callback fills the vector and returns false when there are no more rows. `position` counts from
// 1 so that errors name the row.
Status writeRows(TableWriter& writer, const TableDescription& table) {
    std::uint64_t position = 0;
    if (!table.source) {
        for (const std::vector<Value>& row : table.rows) JET_TRY(writer.addRow(row, ++position));
        return {};
    }
    std::vector<Value> row;
    for (;;) {
        // Each call to the source starts from an empty vector; reusing the vector keeps its
        // capacity from row to row.
        row.clear();
        if (!table.source(row)) break;
        JET_TRY(writer.addRow(row, ++position));
    }
    return {};
}

// Turns a page list into one usage-map row and returns its row pointer. `maxInlineBitmap` decides
// whether the map is inline or a reference map. Map rows get their pointers in the order addMap is
// called.
Result<std::uint32_t> addMap(UsageMapPageWriter& maps, std::vector<std::uint32_t> pages,
                             PageFile& file, const BuildOptions& options) {
    auto row = buildUsageMap(std::move(pages), file, options.maxInlineBitmap);
    JET_TRY(row);
    return maps.add(*row);
}

// A free-space map lists only the tail page. With no tail, as for a table with no rows, it becomes
// a map of no pages.
std::vector<std::uint32_t> tailOnly(std::optional<std::uint32_t> tail) {
    return tail ? std::vector<std::uint32_t>{*tail} : std::vector<std::uint32_t>{};
}

}  // namespace

// The checks run in order and the first failure is reported: " a.b" is rejected for its leading
// space before the '.' is seen.
Status validateObjectName(std::u16string_view name, const std::string& what) {
    if (name.empty()) return invalid(what + " has an empty name");
    if (name.size() > kMaxNameLength)
        return invalid(what + " " + nameText(name) + ": the name has " +
                       std::to_string(name.size()) + " characters; Jet allows at most " +
                       std::to_string(kMaxNameLength));
    if (name.front() == u' ')
        return invalid(what + " " + nameText(name) + ": the name starts with a space");
    for (char16_t c : name) {
        if (c < 0x20)
            return invalid(what + " " + nameText(name) +
                           ": the name contains the control character U+" +
                           std::to_string(static_cast<unsigned>(c)));
        if (kForbiddenNameCharacters.find(c) != std::u16string_view::npos)
            return invalid(what + " " + nameText(name) + ": the name contains '" +
                           static_cast<char>(c) + "', which Jet does not allow in names");
    }
    return {};
}

Status createDatabase(const std::filesystem::path& path, const DatabaseDescription& description,
                      const BuildOptions& options) {
    // Runs before PageFile::create, so a bad description never creates a file.
    JET_TRY(validateDescription(description));

    std::vector<PendingTable> tables;
    // The system tables come first, in the order systemRows uses below, each with its fixed TDEF
    // page.
    tables.push_back({msysObjectsLayout(), {layout::kMSysObjectsTdefPage}, nullptr, {}});
    tables.push_back({msysAcesLayout(), {layout::kMSysAcesTdefPage}, nullptr, {}});
    tables.push_back({msysQueriesLayout(), {layout::kMSysQueriesTdefPage}, nullptr, {}});
    tables.push_back(
        {msysRelationshipsLayout(), {layout::kMSysRelationshipsTdefPage}, nullptr, {}});
    // Four system tables, so tables[t] for t >= 4 pairs with description.tables[t - 4].
    const std::size_t systemTables = tables.size();
    for (const TableDescription& table : description.tables) {
        // Layout errors also return before the file exists.
        auto layout = userTableLayout(table);
        JET_TRY(layout);
        tables.push_back({std::move(*layout), {}, nullptr, {}});
    }

    auto created = PageFile::create(path);
    JET_TRY(created);
    PageFile& file = **created;
    // Page 0 header, page 1 global map, pages 2-5 the system tables' definitions, then the user
    // tables' definitions, so that every table's id is known before any row is written.
    for (std::uint32_t page = 0; page <= layout::kMSysRelationshipsTdefPage; ++page)
        JET_TRY(file.allocate());
    for (std::size_t t = systemTables; t < tables.size(); ++t) {
        // The pages of a multi-page definition are allocated one after another and chained in this
        // order by writeTableDefinition.
        for (std::size_t i = 0; i < tableDefinitionPageCount(tables[t].layout); ++i) {
            auto page = file.allocate();
            JET_TRY(page);
            tables[t].tdefPages.push_back(*page);
        }
    }

    // Lists user tables, then queries; the system tables get no catalogue entries from here.
    std::vector<CatalogueObject> objects;
    std::vector<CatalogueQuery> queries;
    for (std::size_t t = systemTables; t < tables.size(); ++t)
        objects.push_back({tables[t].layout.name, tables[t].tdefPages.front(), false});
    for (std::size_t q = 0; q < description.queries.size(); ++q) {
        // Queries own no TDEF page, so they get ids counting up from kObjectIdNoTdefBase in
        // description order: the third query gets the base plus 2.
        const std::uint32_t id = layout::kObjectIdNoTdefBase + static_cast<std::uint32_t>(q);
        objects.push_back({description.queries[q].name, id, true});
        queries.push_back({id, description.queries[q]});
    }

    // Indexed by the system table's position in `tables`. MSysRelationships, fourth, gets no rows.
    const std::vector<std::vector<Value>> systemRows[] = {
        msysObjectsRows(objects, description.creationDate),
        msysAcesRows(objects),
        msysQueriesRows(queries),
        {}};
    for (std::size_t t = 0; t < tables.size(); ++t) {
        PendingTable& table = tables[t];
        // The writer refers to table.layout, which stays in place because `tables` is not resized
        // from here on.
        table.writer = std::make_unique<TableWriter>(file, table.layout, table.tdefPages.front());
        if (t < systemTables) {
            std::uint64_t position = 0;
            for (const std::vector<Value>& row : systemRows[t])
                JET_TRY(table.writer->addRow(row, ++position));
        } else {
            JET_TRY(writeRows(*table.writer, description.tables[t - systemTables]));
        }
        // Flushes the last data and LVAL pages, so the page lists the map pass reads are complete.
        JET_TRY(table.writer->finish());
    }

    // Usage maps, in the order Jet keeps them: per table its owned and free-space maps, then
    // the pair of each memo/OLE column.
    UsageMapPageWriter maps(file);
    // Per table: its owned map, its free-space map, then an owned/free pair for each memo or OLE
    // column in col_num order. The pairs are in the order TableDefinitionState expects.
    for (PendingTable& table : tables) {
        const TableWriter& writer = *table.writer;
        TableDefinitionState state;
        state.rowCount = writer.rowCount();
        auto owned = addMap(maps, writer.dataPages(), file, options);
        JET_TRY(owned);
        state.ownedMap = *owned;
        auto freeSpace = addMap(maps, tailOnly(writer.dataTailPage()), file, options);
        JET_TRY(freeSpace);
        state.freeSpaceMap = *freeSpace;
        for (const LongValueWriter& longValues : writer.longValueWriters()) {
            LongValueMaps pair;
            auto lvOwned = addMap(maps, longValues.pages(), file, options);
            JET_TRY(lvOwned);
            pair.owned = *lvOwned;
            auto lvFree = addMap(maps, tailOnly(longValues.tailPage()), file, options);
            JET_TRY(lvFree);
            pair.freeSpace = *lvFree;
            state.longValueMaps.push_back(pair);
        }
        table.pendingState = std::move(state);
    }
    // Writes the map page still open. The row pointers were already known from maps.add, but the
    // map rows must reach the file.
    JET_TRY(maps.finish());
    // Definitions are written last because they record the row counts and map pointers gathered
    // above.
    for (PendingTable& table : tables)
        JET_TRY(writeTableDefinition(file, table.tdefPages, table.layout, table.pendingState));

    // Runs after the last page allocation made in this function.
    JET_TRY(writeGlobalUsageMap(file, options.maxInlineBitmap));
    // Fills page 0, reserved at the start.
    JET_TRY(file.write(0, headerPage(description.creationDate)));
    return file.commit();
}

}  // namespace jet::build

namespace jet {

// The public entry point, which builds with default BuildOptions.
Status createDatabase(const std::filesystem::path& path, const DatabaseDescription& description) {
    return build::createDatabase(path, description, build::BuildOptions{});
}

}  // namespace jet
