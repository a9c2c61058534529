#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/column.h"
#include "format/data_page.h"
#include "jet/status.h"
#include "pager/page_source.h"

namespace jet {

// The owned-pages and free-space maps of one memo or OLE column.
struct LongValueColumnMaps {
    std::uint16_t columnNumber = 0;
    RowPointer ownedPages;
    RowPointer freeSpace;
};

// A physical index: the columns it orders by.
struct IndexDefinition {
    std::vector<std::uint16_t> columnNumbers;
    std::uint8_t flags = 0;
};

// A table definition (TDEF), assembled from its page chain.
struct TableDefinition {
    std::u16string name;
    std::uint32_t tdefPage = 0;
    std::uint32_t rowCount = 0;  // as stored; may be stale, scans count for themselves
    std::uint8_t tableType = 0;
    std::uint16_t maxColumns = 0;
    std::uint16_t variableColumnCount = 0;
    RowPointer ownedPages;
    RowPointer freeSpace;
    std::vector<ColumnDefinition> columns;  // sorted by col_num: the order of SELECT *
    std::vector<IndexDefinition> indexes;
    std::vector<LongValueColumnMaps> longValueColumns;

    // Reads the TDEF chain starting at `tdefPage`. Errors (corrupt, naming table and page): not
    // a TDEF page, a cycle in the chain, counts that run past the definition, two columns with
    // one number.
    static Result<TableDefinition> read(const PageSource& source, std::uint32_t tdefPage,
                                        std::u16string name);
    // Parses an assembled definition (the first page whole, then bytes 8.. of each next page).
    static Result<TableDefinition> parse(std::span<const std::uint8_t> definition,
                                         std::uint32_t tdefPage, std::u16string name);

    // By name, ignoring case; nullptr when there is none.
    const ColumnDefinition* findColumn(std::u16string_view columnName) const;
};

}  // namespace jet
