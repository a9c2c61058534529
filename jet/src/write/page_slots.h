#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "format/data_page.h"
#include "format/layout.h"
#include "jet/value.h"

// What the row writer's parts share: names for messages, raw row pointers, and the slot table
// of the data pages rows go to.
namespace jet {

inline std::string quote(std::u16string_view name) {
    return "\"" + toUtf8(name) + "\"";
}

inline std::uint32_t rawPointer(RowPointer pointer) {
    return (pointer.pageNumber << 8) | pointer.rowIndex;
}

// True when `page` is a data page stamped `owner` that can take one more row of `size` bytes:
// fewer than 255 rows, a free-space counter that allows it, and room between the slot table
// and the lowest row (the counter is not trusted alone).
bool pageTakes(const PageBuffer& page, const std::array<std::uint8_t, 4>& owner, std::size_t size);

// True when `page` is a long-value page with rows, every one of them deleted: nothing reads
// it any more except snapshots taken before its values were replaced.
bool allRowsFreed(const PageBuffer& page);

// Empties a long-value page whose rows were all freed and gives it the next stamp (never 0),
// so that every descriptor naming one of its old rows stops matching it. Returns the stamp.
std::uint32_t resetLongValuePage(PageBuffer& page);

// Appends a row to a page that pageTakes() accepted; returns its row number.
std::uint8_t appendRow(PageBuffer& page, std::span<const std::uint8_t> row, std::uint16_t flags);

}  // namespace jet
