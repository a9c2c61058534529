/*
 * Encodes memo and OLE values kept outside their row. Descriptors carry the length ORed with a
 * storage-kind flag, a row pointer and a stamp. Chain rows lead with the pointer to the next link.
 * storeLongValueRows chooses a single row or a chain by payload size and hands each row to the
 * caller's placement callback, which returns the row pointer the descriptor or the previous link
 * needs.
 */
#include "format/long_value_encoding.h"

#include <algorithm>

#include "format/byte_writer.h"

namespace jet::build {

namespace {

LongValueDescriptor descriptor(std::uint32_t lengthAndKind, std::uint32_t pointer,
                               std::uint32_t stamp = 0) {
    LongValueDescriptor out{};
    ByteWriter writer(out);
    // Three little-endian words in order: length with the kind flags, the row pointer, the stamp.
    writer.u32(lengthAndKind);
    writer.u32(pointer);
    writer.u32(stamp);  // the chain stamp of the first row's page
    return out;
}

}  // namespace

LongValueDescriptor inlineLongValueDescriptor(std::size_t payloadSize) {
    // The length must leave the kind bits clear; encodeColumnValue rejects values above
    // kLongValueLengthMask before they get here.
    return descriptor(static_cast<std::uint32_t>(payloadSize) | layout::kLongValueInline, 0);
}

LongValueDescriptor singleRowDescriptor(std::size_t length, std::uint32_t row) {
    return descriptor(static_cast<std::uint32_t>(length) | layout::kLongValueSingleRow, row);
}

LongValueDescriptor chainDescriptor(std::size_t length, std::uint32_t firstRow,
                                    std::uint32_t stamp) {
    return descriptor(static_cast<std::uint32_t>(length) | layout::kLongValueChain, firstRow,
                      stamp);
}

std::vector<std::uint8_t> chainRow(std::uint32_t next, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> row(layout::kLongValueChunkPointer + data.size(), 0);
    ByteWriter out(row);
    out.u32(next);
    out.bytes(data);
    return row;
}

Result<LongValueDescriptor> storeLongValueRows(std::span<const std::uint8_t> payload,
                                               const PlaceLongValueRow& place) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    if (payload.size() <= layout::kLongValueMaxSingleRow) {
        auto pointer = place(payload);
        JET_TRY(pointer);
        return singleRowDescriptor(length, *pointer);
    }
    // Written from the last chunk back, so that each chunk knows where the next one lives.
    const std::size_t chunks =
        (payload.size() + layout::kLongValueChunkData - 1) / layout::kLongValueChunkData;
    std::vector<std::uint8_t> row;
    std::uint32_t next = 0;
    // k counts down from chunks - 1 to 0. E.g. a payload of two and a half chunks makes 3 rows:
    // the half chunk is placed first with next 0, its pointer goes into the middle row, and the
    // first chunk's pointer is what the descriptor gets.
    for (std::size_t k = chunks; k-- > 0;) {
        const std::size_t offset = k * layout::kLongValueChunkData;
        const std::size_t size = std::min(layout::kLongValueChunkData, payload.size() - offset);
        row = chainRow(next, payload.subspan(offset, size));
        auto pointer = place(row);
        JET_TRY(pointer);
        next = *pointer;
    }
    // After the loop, next points to the first chunk's row; the stamp is left zero.
    return descriptor(length | layout::kLongValueChain, next);
}

}  // namespace jet::build
