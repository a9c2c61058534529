/*
 * Decodes, queries and rebuilds usage-map rows and their bitmap pages. A map is held as byte
 * windows, one for an inline map and one per slot for a reference map. Every bit operation turns a
 * page number into a window and a bit within it: for inline that is page minus start, for
 * reference it is slotOf(page) and page modulo the pages per bitmap page. Decoding a reference row
 * records only its slot page numbers, so the caller must load each window through loadBitmapPage
 * before test or set touches it. The builders make maps from a member list or for the global
 * free-page map, and row and bitmapPage turn the windows back into bytes.
 */
#include "format/usage_map.h"

#include <algorithm>

#include "format/byte_reader.h"
#include "format/byte_writer.h"

namespace jet {

namespace {

constexpr std::size_t kPagesPerBitmapPage = layout::kUsageBitmapPagesPerMapPage;
// The bitmap bytes a bitmap page holds after its header.
constexpr std::size_t kBitmapPageBitmapSize = layout::kPageSize - layout::kUsageBitmapPageData;

// Bits run low to high within each byte; e.g. bit 10 is bit 2 of byte 1. There is no bounds check,
// so callers keep the bit inside the window.
bool testBit(std::span<const std::uint8_t> bitmap, std::uint64_t bit) {
    return (bitmap[bit / 8] >> (bit % 8)) & 1;
}

void putBit(std::span<std::uint8_t> bitmap, std::uint64_t bit, bool value) {
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    bitmap[bit / 8] =
        static_cast<std::uint8_t>(value ? (bitmap[bit / 8] | mask) : (bitmap[bit / 8] & ~mask));
}

// Rounds down to a multiple of kUsageMapInlineWindow; with a window of 512, page 1300 gives 1024.
std::uint32_t windowStartFor(std::uint32_t firstMember) {
    return firstMember / layout::kUsageMapInlineWindow * layout::kUsageMapInlineWindow;
}

}  // namespace

UsageMap::RowFault UsageMap::check(std::span<const std::uint8_t> row) {
    if (row.empty()) return RowFault::empty;
    // An inline row needs at least the bytes before its bitmap; a row of exactly that size decodes
    // to an empty bitmap.
    if (row[0] == layout::kUsageMapInline)
        return row.size() < layout::kUsageMapInlineBitmap ? RowFault::shortInline : RowFault::none;
    if (row[0] == layout::kUsageMapReference) return RowFault::none;
    return RowFault::unknownKind;
}

UsageMap UsageMap::decode(std::span<const std::uint8_t> row) {
    UsageMap map;
    const ByteReader in(row);
    // Expects a row that check accepted; the kind byte alone picks the branch.
    if (row[0] == layout::kUsageMapInline) {
        map.m_kind = Kind::inlineMap;
        in.u32At(layout::kUsageMapInlineStart, map.m_start);
        map.m_windows[0].assign(row.begin() + layout::kUsageMapInlineBitmap, row.end());
        return map;
    }
    map.m_kind = Kind::reference;
    // The whole row is kept so that row() writes back its bytes past the slots unchanged.
    map.m_referenceRow.assign(row.begin(), row.end());
    // Stops at the slot limit or at the first slot u32At cannot read, so a short row yields fewer
    // slots. Slots holding 0 still count.
    while (map.m_slotCount < layout::kUsageMapReferenceMaxPages &&
           in.u32At(layout::kUsageMapReferencePages + 4 * map.m_slotCount,
                    map.m_bitmapPages[map.m_slotCount]))
        ++map.m_slotCount;
    return map;
}

bool UsageMap::isBitmapPage(const PageBuffer& page) {
    return page[0] == layout::kPageUsageBitmap;
}

void UsageMap::loadBitmapPage(std::size_t slot, const PageBuffer& page) {
    // Skips the page header; the window is the rest of the page.
    m_windows[slot].assign(page.begin() + layout::kUsageBitmapPageData, page.end());
}

std::size_t UsageMap::windowCount() const {
    return m_kind == Kind::inlineMap ? 1 : m_slotCount;
}

std::uint64_t UsageMap::windowFirst(std::size_t window) const {
    // Reference window k always starts at k times the pages per bitmap page, whatever page holds
    // it.
    return m_kind == Kind::inlineMap ? m_start : std::uint64_t{window} * kPagesPerBitmapPage;
}

bool UsageMap::covers(std::uint64_t page) const {
    // The page >= m_start test comes first so the unsigned subtraction cannot wrap; e.g. start 512
    // with 64 bytes covers pages 512 to 1023.
    if (m_kind == Kind::inlineMap)
        return page >= m_start && page - m_start < std::uint64_t{m_windows[0].size()} * 8;
    const std::size_t slot = slotOf(page);
    // Needs the slot in range and its window loaded.
    return slot < layout::kUsageMapReferenceMaxPages && hasWindow(slot);
}

bool UsageMap::test(std::uint64_t page) const {
    // Does not check coverage: callers test covers() first, or the index leaves the window.
    if (m_kind == Kind::inlineMap) return testBit(m_windows[0], page - m_start);
    return testBit(m_windows[slotOf(page)], page % kPagesPerBitmapPage);
}

Status UsageMap::appendPages(std::size_t window, std::uint32_t pageCount,
                             std::vector<std::uint32_t>& pages, const std::string& where) const {
    const std::vector<std::uint8_t>& bitmap = m_windows[window];
    const std::uint64_t first = windowFirst(window);
    // Walking bytes and bits in order yields pages in ascending order, and skipping zero bytes
    // avoids testing their bits one by one.
    for (std::size_t byteIndex = 0; byteIndex < bitmap.size(); ++byteIndex) {
        const std::uint8_t bits = bitmap[byteIndex];
        if (bits == 0) continue;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((bits & (1u << bit)) == 0) continue;
            const std::uint64_t page = first + byteIndex * 8 + bit;
            // Page 0 and pages at or past pageCount fail at the first one found; pages appended
            // before it stay in `pages`.
            if (page == 0 || page >= pageCount)
                return corrupt("usage map names page " + std::to_string(page) +
                               ", outside the file's pages 1.." +
                               std::to_string(pageCount == 0 ? 0 : pageCount - 1) + " (" + where +
                               ")");
            pages.push_back(static_cast<std::uint32_t>(page));
        }
    }
    return {};
}

Result<std::vector<std::uint32_t>> UsageMap::pages(std::uint32_t pageCount,
                                                   const std::string& where) const {
    std::vector<std::uint32_t> result;
    for (std::size_t window = 0; window < windowCount(); ++window)
        JET_TRY(appendPages(window, pageCount, result, where));
    return result;
}

std::size_t UsageMap::inlineSizeFor(std::uint64_t bits) {
    const std::uint64_t step = layout::kUsageMapBitmapGrowStep;
    // Bytes for the bits, rounded up to the step, then at least the default; e.g. 600 bits need 75
    // bytes, which grow to 76.
    const auto grown = static_cast<std::size_t>(((bits + 7) / 8 + step - 1) / step * step);
    return std::max(layout::kUsageMapDefaultBitmapSize, grown);
}

UsageMap UsageMap::emptyInline(std::uint32_t start, std::size_t bitmapSize) {
    UsageMap map;
    map.m_start = start;
    map.m_windows[0].assign(bitmapSize, 0);
    return map;
}

UsageMap UsageMap::inlineOf(std::span<const std::uint32_t> members) {
    const std::uint32_t start = windowStartFor(members.front());
    // `members` must not be empty. For example, members 1300 and 1400 give start 1024 and 377
    // bits, which is 48 bytes, raised to the 64-byte minimum.
    UsageMap map = emptyInline(start, inlineSizeFor(std::uint64_t{members.back()} - start + 1));
    for (const std::uint32_t page : members) map.set(page, true);
    return map;
}

UsageMap UsageMap::referenceOf(std::span<const std::uint32_t> members) {
    UsageMap map;
    map.m_kind = Kind::reference;
    // All slots count so that row() writes every slot, with 0 for absent windows.
    map.m_slotCount = layout::kUsageMapReferenceMaxPages;
    map.m_referenceRow.assign(layout::kUsageMapReferenceRowSize, 0);
    for (const std::uint32_t page : members) {
        std::vector<std::uint8_t>& window = map.m_windows[slotOf(page)];
        // Only ranges that hold a member get a window; their page numbers stay 0.
        if (window.empty()) window.assign(kBitmapPageBitmapSize, 0);
        map.set(page, true);
    }
    return map;
}

UsageMap UsageMap::freePagesInline(std::uint32_t pageCount, std::size_t bitmapSize) {
    UsageMap map = emptyInline(0, bitmapSize);
    // Bits from pageCount to the end of the bitmap mean free; bits below stay clear, meaning used.
    for (std::uint64_t page = pageCount; page < std::uint64_t{bitmapSize} * 8; ++page)
        map.set(page, true);
    return map;
}

std::size_t UsageMap::largestInlineBitmap(std::size_t rowSize) {
    const std::size_t step = layout::kUsageMapBitmapGrowStep;
    if (rowSize < layout::kUsageMapInlineBitmap) return 0;
    // The space after the header, rounded down to the step; e.g. 70 spare bytes give 68.
    return (rowSize - layout::kUsageMapInlineBitmap) / step * step;
}

std::optional<std::size_t> UsageMap::freePagesReferenceSlots(std::uint64_t pageCount) {
    const auto slotsFor = [](std::uint64_t pages) {
        return static_cast<std::size_t>((pages + kPagesPerBitmapPage - 1) / kPagesPerBitmapPage);
    };
    std::size_t count = slotsFor(pageCount);
    while (slotsFor(pageCount + count) > count) ++count;
    if (count > layout::kUsageMapReferenceMaxPages) return std::nullopt;
    return count;
}

UsageMap UsageMap::freePagesReference(std::uint32_t pageCount,
                                      std::span<const std::uint32_t> bitmapPages,
                                      const UsageMap* before) {
    UsageMap map;
    map.m_kind = Kind::reference;
    map.m_slotCount = layout::kUsageMapReferenceMaxPages;
    map.m_referenceRow.assign(layout::kUsageMapReferenceRowSize, 0);
    for (std::size_t slot = 0; slot < bitmapPages.size(); ++slot) {
        map.m_bitmapPages[slot] = bitmapPages[slot];
        map.m_windows[slot].assign(kBitmapPageBitmapSize, 0);
        for (std::uint64_t bit = 0; bit < kPagesPerBitmapPage; ++bit) {
            const std::uint64_t page = slot * kPagesPerBitmapPage + bit;
            bool free = page >= pageCount;
            // A page inside the file is used unless `before` covers it and marks it free.
            if (!free && before != nullptr && before->covers(page)) free = before->test(page);
            putBit(map.m_windows[slot], bit, free);
        }
    }
    // The bitmap pages themselves are in use.
    for (const std::uint32_t own : bitmapPages) map.set(own, false);
    return map;
}

UsageMap UsageMap::inlineReaching(std::uint32_t page, bool bit, MapSense sense,
                                  std::uint32_t pageCount,
                                  std::vector<std::uint32_t>& members) const {
    const std::vector<std::uint8_t>& bitmap = m_windows[0];
    const std::uint64_t capacity = std::uint64_t{bitmap.size()} * 8;
    std::uint32_t start = m_start;
    std::uint32_t last = page;
    // A members map is rebuilt from its member list, so its window can move to a new start; the
    // global map keeps m_start.
    if (sense == MapSense::members) {
        members.clear();
        for (std::uint64_t i = 0; i < capacity; ++i)
            if (testBit(bitmap, i)) members.push_back(static_cast<std::uint32_t>(m_start + i));
        members.push_back(page);
        std::sort(members.begin(), members.end());
        start = windowStartFor(members.front());
        last = members.back();
    }
    const std::uint64_t neededBits = std::uint64_t{last} - start + 1;
    // Keeps the old size when it already reaches the last page, else grows by inlineSizeFor.
    const std::size_t bitmapSize =
        neededBits > capacity ? inlineSizeFor(neededBits) : bitmap.size();
    UsageMap grown = emptyInline(start, bitmapSize);
    if (sense == MapSense::members) {
        for (const std::uint32_t member : members) grown.set(member, true);
        return grown;
    }
    std::copy(bitmap.begin(), bitmap.end(), grown.m_windows[0].begin());
    for (std::uint64_t i = capacity; i < std::uint64_t{bitmapSize} * 8; ++i)
        putBit(grown.m_windows[0], i, start + i >= pageCount);
    grown.set(page, bit);
    return grown;
}

void UsageMap::addBitmapPage(std::size_t slot, std::uint32_t pageNumber, MapSense sense,
                             std::uint32_t pageCount) {
    m_bitmapPages[slot] = pageNumber;
    std::vector<std::uint8_t>& window = m_windows[slot];
    window.assign(kBitmapPageBitmapSize, 0);
    // A members window starts clear; only the global map marks the pages past the file's end as
    // free.
    if (sense != MapSense::freePages) return;
    for (std::uint64_t bit = 0; bit < kPagesPerBitmapPage; ++bit)
        putBit(window, bit, slot * kPagesPerBitmapPage + bit >= pageCount);
}

void UsageMap::setBitmapPageNumber(std::size_t slot, std::uint32_t pageNumber) {
    m_bitmapPages[slot] = pageNumber;
}

void UsageMap::set(std::uint64_t page, bool bit) {
    if (m_kind == Kind::inlineMap) {
        // No bounds check; the page must be one the map covers.
        putBit(m_windows[0], page - m_start, bit);
        return;
    }
    putBit(m_windows[slotOf(page)], page % kPagesPerBitmapPage, bit);
}

std::vector<std::uint8_t> UsageMap::row() const {
    if (m_kind == Kind::inlineMap) {
        // The row is the header plus the bitmap: the kind byte, then the start page, then the
        // bits.
        std::vector<std::uint8_t> row(layout::kUsageMapInlineBitmap + m_windows[0].size(), 0);
        build::ByteWriter out(row);
        out.u8(layout::kUsageMapInline);
        out.u32(m_start);
        out.bytes(m_windows[0]);
        return row;
    }
    // Rewrites the kind and the slot numbers over the kept row; its other bytes pass through
    // unchanged.
    std::vector<std::uint8_t> row = m_referenceRow;
    build::ByteWriter out(row);
    out.u8(layout::kUsageMapReference);
    for (std::size_t slot = 0; slot < m_slotCount; ++slot)
        out.u32At(layout::kUsageMapReferencePages + 4 * slot, m_bitmapPages[slot]);
    return row;
}

PageBuffer UsageMap::bitmapPage(std::size_t slot) const {
    // The page starts zeroed, so the bytes between the marker and the bitmap stay 0.
    PageBuffer page{};
    page[0] = layout::kPageUsageBitmap;
    page[1] = layout::kPageMarker;
    std::copy(m_windows[slot].begin(), m_windows[slot].end(),
              page.begin() + layout::kUsageBitmapPageData);
    return page;
}

void UsageMap::setOnBitmapPage(PageBuffer& bitmapPage, std::uint64_t page, bool bit) {
    // Edits the page in place; only page modulo the pages per bitmap page is used, so the caller
    // passes the bitmap page whose range holds `page`.
    putBit(std::span(bitmapPage).subspan(layout::kUsageBitmapPageData), page % kPagesPerBitmapPage,
           bit);
}

}  // namespace jet
