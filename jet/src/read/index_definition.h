#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/data_page.h"
#include "jet/status.h"
#include "pager/page_source.h"
#include "read/table_definition.h"

namespace jet {

// One key column of a physical index.
struct IndexKeyColumn {
    std::size_t column = 0;  // position in TableDefinition::columns
    bool ascending = true;
};

// A physical index of a table with what the logical indexes that share it ask of it.
struct TableIndex {
    std::size_t number = 0;            // among the table's physical indexes
    std::vector<IndexKeyColumn> keys;  // in key order
    RowPointer ownedPages;             // the index's usage map: the pages of its tree
    std::uint32_t rootPage = 0;
    std::uint8_t flags = 0;
    bool primaryKey = false;             // a logical primary key uses it
    std::vector<std::u16string> names;   // the logical indexes that use it
    std::size_t distinctKeysOffset = 0;  // of its count of distinct keys, in the first TDEF page

    bool unique() const { return (flags & 0x01) != 0; }
    bool ignoresNulls() const { return (flags & 0x02) != 0; }
    bool required() const { return (flags & 0x08) != 0; }
    // The name to show in messages: the primary key's, else the first logical name.
    std::string displayName() const;
};

// Reads the physical and logical index descriptors of `table` from its TDEF chain. Errors:
// corrupt when the descriptors run past the definition or name a column the table lacks.
Result<std::vector<TableIndex>> readTableIndexes(const PageSource& source,
                                                 const TableDefinition& table);

}  // namespace jet
