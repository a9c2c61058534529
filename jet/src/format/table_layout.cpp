/*
 * Turns a list of column drafts into a TableLayout. Each column's number is its position in the
 * list. A fixed column gets an offset packed after the fixed columns before it, and a variable
 * column gets the next variable index. The running totals become the table's fixed-area size and
 * variable count. Descriptor order starts as col_num order and, for system tables only, is stably
 * sorted by name.
 */
#include "format/table_layout.h"

#include <algorithm>
#include <numeric>

namespace jet::build {

// Counts the columns whose isLongValue() holds.
std::size_t TableLayout::longValueCount() const {
    return static_cast<std::size_t>(std::count_if(
        columns.begin(), columns.end(), [](const ColumnDefinition& c) { return c.isLongValue(); }));
}

bool isFixedType(std::uint8_t type) {
    return type == layout::kTypeBoolean || layout::fixedValueSize(type) > 0;
}

TableLayout makeTableLayout(std::u16string name, const std::vector<ColumnDraft>& drafts,
                            bool system) {
    TableLayout table;
    table.name = std::move(name);
    table.system = system;
    std::uint16_t nextVariable = 0;
    std::uint16_t nextFixed = 0;
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        const ColumnDraft& draft = drafts[i];
        ColumnDefinition column;
        column.name = draft.name;
        column.type = draft.type;
        column.number = static_cast<std::uint16_t>(i);
        column.flags = draft.flags;
        if (draft.compressible &&
            (draft.type == layout::kTypeText || draft.type == layout::kTypeMemo))
            column.extendedFlags = layout::kColumnExtFlagCompressed;
        if (isFixedType(draft.type)) {
            column.flags |= layout::kColumnFlagFixed;
            // Jet gives a fixed column the variable index that the next variable column gets.
            column.variableIndex = nextVariable;
            const std::size_t width = layout::fixedValueSize(draft.type);
            // A fixed type whose fixedValueSize is 0 gets offset 0 and leaves nextFixed unchanged,
            // so it takes no fixed-area bytes.
            column.fixedOffset = width > 0 ? nextFixed : 0;
            column.length =
                static_cast<std::uint16_t>(draft.type == layout::kTypeBoolean ? 1 : width);
            // Offsets accumulate in draft order; e.g. fixed widths 4 then 8 give offsets 0 and 4
            // and a fixed area of 12 bytes.
            nextFixed = static_cast<std::uint16_t>(nextFixed + width);
        } else {
            // Clears the fixed bit even when the draft's flags carried it.
            column.flags = static_cast<std::uint8_t>(column.flags & ~layout::kColumnFlagFixed);
            // Only variable columns advance the counter; e.g. text, a fixed column, text get
            // indexes 0, 1 and 1.
            column.variableIndex = nextVariable++;
            column.fixedOffset = layout::kColumnFixedOffsetNone;
            column.length = column.isLongValue() ? 0 : draft.length;
        }
        table.columns.push_back(std::move(column));
    }
    table.fixedAreaSize = nextFixed;
    table.variableCount = nextVariable;
    table.descriptorOrder.resize(table.columns.size());
    std::iota(table.descriptorOrder.begin(), table.descriptorOrder.end(), std::size_t{0});
    if (system) {
        // Stable, so columns with equal names keep col_num order; names compare by UTF-16 code
        // unit.
        std::stable_sort(table.descriptorOrder.begin(), table.descriptorOrder.end(),
                         [&](std::size_t a, std::size_t b) {
                             return table.columns[a].name < table.columns[b].name;
                         });
    }
    return table;
}

}  // namespace jet::build
