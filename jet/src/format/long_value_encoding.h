#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "format/layout.h"
#include "jet/status.h"

namespace jet::build {

using LongValueDescriptor = std::array<std::uint8_t, layout::kLongValueDescriptorSize>;

// The descriptor of a value kept inside the row (the payload follows it there).
LongValueDescriptor inlineLongValueDescriptor(std::size_t payloadSize);

// The descriptor of a value of `length` bytes stored whole in the row `row` (a raw pointer).
LongValueDescriptor singleRowDescriptor(std::size_t length, std::uint32_t row);

// The descriptor of a value of `length` bytes stored as a chain whose first row is `firstRow`
// (a raw row pointer) on a page carrying `stamp` at bytes 8..11.
LongValueDescriptor chainDescriptor(std::size_t length, std::uint32_t firstRow,
                                    std::uint32_t stamp);

// The row of one chain link: the pointer to the next link (0 on the last), then the data.
std::vector<std::uint8_t> chainRow(std::uint32_t next, std::span<const std::uint8_t> data);

// Puts one LVAL row somewhere and returns its raw row pointer (row in byte 0, page above).
using PlaceLongValueRow = std::function<Result<std::uint32_t>(std::span<const std::uint8_t> row)>;

// Stores a payload that does not stay in its row: one LVAL row up to 3816 bytes, else a chain
// placed from the last chunk back so that each chunk knows where the next lives. Returns the
// descriptor the row carries. Used by the builder and by writes into an existing file alike.
Result<LongValueDescriptor> storeLongValueRows(std::span<const std::uint8_t> payload,
                                               const PlaceLongValueRow& place);

}  // namespace jet::build
