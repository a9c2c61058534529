#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/column.h"
#include "format/layout.h"

namespace jet::build {

// What a caller says about a column; makeTableLayout() derives the rest.
struct ColumnDraft {
    std::u16string name;
    std::uint8_t type = layout::kTypeText;
    std::uint16_t length = 0;   // text and binary: bytes; other types: ignored
    bool compressible = false;  // text and memo only
    std::uint8_t flags = layout::kColumnFlagUpdatable;  // the fixed bit is added by type
};

struct TableLayout {
    std::u16string name;
    bool system = false;
    std::vector<ColumnDefinition> columns;  // in col_num order
    std::vector<std::size_t>
        descriptorOrder;  // indexes into `columns`, in the order the TDEF lists them
    std::size_t fixedAreaSize = 0;
    std::size_t variableCount = 0;

    std::size_t longValueCount() const;
};

// Booleans and the types of layout::fixedValueSize.
bool isFixedType(std::uint8_t type);

// Numbers the columns in the given order, assigns fixed offsets and variable indexes. System
// tables list their descriptors by name, as Jet does; user tables in col_num order.
TableLayout makeTableLayout(std::u16string name, const std::vector<ColumnDraft>& columns,
                            bool system);

}  // namespace jet::build
