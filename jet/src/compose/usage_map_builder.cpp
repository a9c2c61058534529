/*
 * Turns sets of page numbers into usage-map rows and places those rows on data pages.
 * buildUsageMap sorts the pages and picks an empty, inline or reference map; for a reference map,
 * writeReferenceMap allocates a bitmap page for each slot that has a window and then writes them.
 * writeGlobalUsageMap builds page 1 with the global free-page map as row 0 and an empty map as row
 * 1, allocating reference bitmap pages itself when the file is too large for an inline map.
 * UsageMapPageWriter keeps at most one open DataPageBuilder and writes it out through finish when
 * the next row does not fit; the caller must call finish to write the last page.
 */
#include "compose/usage_map_builder.h"

#include <algorithm>
#include <optional>

#include "format/layout.h"
#include "format/usage_map.h"

namespace jet::build {

namespace {

// Allocates and writes the bitmap pages of reference map `map`, one per window it has, and
// returns its row.
Result<std::vector<std::uint8_t>> writeReferenceMap(UsageMap map, PageFile& file) {
    // Every bitmap page number is allocated and recorded in the map before any page is written or
    // the row is taken, so the returned row names each one; a failed allocation returns before
    // anything is written.
    for (std::size_t slot = 0; slot < map.slotCount(); ++slot) {
        if (!map.hasWindow(slot)) continue;
        auto number = file.allocate();
        JET_TRY(number);
        map.setBitmapPageNumber(slot, *number);
    }
    // Slots without a window get no page, so this pass visits exactly the slots that received
    // numbers above.
    for (std::size_t slot = 0; slot < map.slotCount(); ++slot)
        if (map.hasWindow(slot))
            JET_TRY(file.write(map.bitmapPageNumber(slot), map.bitmapPage(slot)));
    // `map` was taken by value, so the page numbers set above live only in this copy, whose row is
    // returned.
    return map.row();
}

}  // namespace

// `pages` is a copy, so sorting it here lets callers pass the pages in any order.
Result<std::vector<std::uint8_t>> buildUsageMap(std::vector<std::uint32_t> pages, PageFile& file,
                                                std::size_t maxInlineBitmap) {
    std::sort(pages.begin(), pages.end());
    // An empty set yields an empty map's row and touches no page of the file.
    if (pages.empty()) return UsageMap::newEmpty().row();

    const UsageMap inlineMap = UsageMap::inlineOf(pages);
    // The inline form is tried first and costs no pages; a smaller `maxInlineBitmap` pushes sets
    // into the reference form sooner.
    if (inlineMap.inlineBitmapSize() <= maxInlineBitmap) return inlineMap.row();

    // Every page is checked against the map's reach before any allocation, so an out-of-reach page
    // fails with invalidArgument and leaves the file unchanged.
    for (const std::uint32_t page : pages)
        if (!UsageMap::reaches(page))
            return Status(StatusCode::invalidArgument,
                          "page " + std::to_string(page) + " is beyond a usage map's reach");
    return writeReferenceMap(UsageMap::referenceOf(pages), file);
}

Status writeGlobalUsageMap(PageFile& file, std::size_t maxInlineBitmap) {
    // The second row is built first because its size has to be reserved out of page 1's free
    // space.
    const std::vector<std::uint8_t> secondRow = UsageMap::newEmpty().row();
    // Both rows must share page 1.
    const std::size_t room =
        layout::kDataInitialFreeSpace - 2 * layout::kRowSlotSize - secondRow.size();
    // Room is the data page's initial free space minus two row slots and the second row's bytes;
    // the cap is lowered to the largest inline bitmap fitting that room, so a larger caller limit
    // cannot push the global row off page 1.
    maxInlineBitmap = std::min(maxInlineBitmap, UsageMap::largestInlineBitmap(room));

    std::vector<std::uint8_t> globalRow;
    // The inline size depends only on the page count read here.
    const std::size_t inlineSize = UsageMap::inlineSizeFor(file.pageCount());
    if (inlineSize <= maxInlineBitmap) {
        globalRow = UsageMap::freePagesInline(file.pageCount(), inlineSize).row();
    } else {
        // The bitmap pages are pages of the file too: count them before marking the free tail.
        const std::optional<std::size_t> count =
            UsageMap::freePagesReferenceSlots(file.pageCount());
        // An empty count means the page count is beyond any reference map, and nothing has been
        // allocated yet.
        if (!count)
            return {StatusCode::invalidArgument,
                    "the database has more pages than a usage map can cover"};
        // Pages are kept in allocation order; slot i's bitmap goes to numbers[i].
        std::vector<std::uint32_t> numbers;
        for (std::size_t i = 0; i < *count; ++i) {
            auto number = file.allocate();
            JET_TRY(number);
            numbers.push_back(*number);
        }
        // pageCount() is read again after the allocations, so the map's in-use range includes the
        // bitmap pages just allocated.
        const UsageMap map = UsageMap::freePagesReference(file.pageCount(), numbers, nullptr);
        for (std::size_t slot = 0; slot < *count; ++slot)
            JET_TRY(file.write(numbers[slot], map.bitmapPage(slot)));
        globalRow = map.row();
    }

    DataPageBuilder page(layout::kGlobalUsageMapPage,
                         DataPageBuilder::ownerTable(layout::kGlobalUsageMapPageOwner));
    // The order of addRow calls fixes the global map as row 0 and the empty map as row 1.
    page.addRow(globalRow);
    page.addRow(secondRow);
    return file.write(layout::kGlobalUsageMapPage, page.bytes());
}

Result<std::uint32_t> UsageMapPageWriter::add(const std::vector<std::uint8_t>& row) {
    // When the open page lacks room for this row, finish writes and closes it, and a fresh page is
    // allocated below.
    if (m_page && !m_page->fits(row.size())) JET_TRY(finish());
    if (!m_page) {
        auto number = m_file.allocate();
        JET_TRY(number);
        m_page.emplace(*number, DataPageBuilder::ownerTable(0));
    }
    const std::uint8_t rowNumber = m_page->addRow(row);
    // The pointer combines the page's number with the row's index on it.
    return rowPointer(m_page->pageNumber(), rowNumber);
}

Status UsageMapPageWriter::finish() {
    if (!m_page) return {};
    Status status = m_file.write(m_page->pageNumber(), m_page->bytes());
    // The page is dropped even when the write fails, so the next add starts on a newly allocated
    // page.
    m_page.reset();
    return status;
}

}  // namespace jet::build
