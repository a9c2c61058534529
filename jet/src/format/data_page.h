#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "format/byte_reader.h"
#include "format/layout.h"
#include "jet/status.h"

namespace jet {

// A 4-byte row pointer: byte 0 the row index, bytes 1..3 the page number.
struct RowPointer {
    std::uint32_t pageNumber = 0;
    std::uint8_t rowIndex = 0;

    static RowPointer fromRaw(std::uint32_t raw) {
        return {raw >> 8, static_cast<std::uint8_t>(raw & 0xFF)};
    }
    bool operator==(const RowPointer&) const = default;
};

// One entry of a data page's row offset table.
struct RowSlot {
    std::uint16_t offset = 0;  // start of the row in the page
    bool deleted = false;      // both flag bits
    bool moved = false;        // the row holds a pointer to where it now lives
    bool hidden = false;       // the real bytes of a moved row, reached through its pointer

    // Inline: a scan of long values takes one for every value it reads.
    static RowSlot fromRaw(std::uint16_t raw) {
        RowSlot slot;
        slot.offset = raw & layout::kRowSlotOffsetMask;
        slot.deleted = (raw & layout::kRowSlotDeleted) == layout::kRowSlotDeleted;
        slot.moved = !slot.deleted && (raw & layout::kRowSlotMoved) != 0;
        slot.hidden = !slot.deleted && (raw & layout::kRowSlotHidden) != 0;
        return slot;
    }
};

// A data page (type 0x01: table rows, long values, usage-map rows) in a buffer the caller
// owns. Row spans point into that buffer and are valid until it is overwritten.
class DataPage {
public:
    // Checks the page type and that the slot table fits. `where` ends messages, e.g.
    // "table ejaz". Errors: corrupt.
    static Result<DataPage> open(const PageBuffer& page, std::uint32_t pageNumber,
                                 const std::string& where);

    std::uint32_t pageNumber() const { return m_pageNumber; }
    std::uint32_t owner() const;
    bool isLongValuePage() const;
    std::uint16_t rowCount() const { return m_rowCount; }
    RowSlot slot(std::uint16_t rowIndex) const { return RowSlot::fromRaw(rawSlot(rowIndex)); }
    // The bytes of row `rowIndex` (< rowCount()): from its offset to the start of the row before
    // it (or the page end). Errors: corrupt when the offsets are out of order or outside the row
    // area.
    Result<std::span<const std::uint8_t>> row(std::uint16_t rowIndex,
                                              const std::string& where) const;

private:
    DataPage(const PageBuffer& page, std::uint32_t pageNumber, std::uint16_t rowCount)
        : m_page(&page), m_pageNumber(pageNumber), m_rowCount(rowCount) {}
    std::uint16_t rawSlot(std::uint16_t rowIndex) const {
        std::uint16_t raw = 0;
        ByteReader(*m_page).u16At(layout::kDataRowSlots + layout::kRowSlotSize * rowIndex, raw);
        return raw;
    }

    const PageBuffer* m_page;
    std::uint32_t m_pageNumber;
    std::uint16_t m_rowCount;
};

// "0x1a2b".
std::string hexOffset(std::size_t value);

}  // namespace jet
