#include "compose/usage_map_builder.h"

#include <algorithm>
#include <map>

#include "format/byte_writer.h"
#include "format/layout.h"
#include "format/usage_map_bits.h"

namespace jet::build {

namespace {

// Writes the bitmap pages of a reference map, one per 32736-page range that has a set bit,
// and returns the map row pointing at them.
Result<std::vector<std::uint8_t>> referenceMap(const std::map<std::size_t, PageBuffer>& bitmaps,
                                               const std::vector<std::uint32_t>& bitmapPageNumbers,
                                               PageFile& file) {
    std::vector<std::uint8_t> row(layout::kUsageMapReferenceRowSize, 0);
    ByteWriter out(row);
    out.u8(layout::kUsageMapReference);
    std::size_t next = 0;
    for (const auto& [range, page] : bitmaps) {
        const std::uint32_t pageNumber = bitmapPageNumbers[next++];
        JET_TRY(file.write(pageNumber, page));
        out.u32At(1 + 4 * range, pageNumber);
    }
    if (!out.ok()) return Status(StatusCode::invalidArgument, "usage map row overflow");
    return row;
}

}  // namespace

Result<std::vector<std::uint8_t>> buildUsageMap(std::vector<std::uint32_t> pages, PageFile& file,
                                                std::size_t maxInlineBitmap) {
    std::sort(pages.begin(), pages.end());
    if (pages.empty()) return usage_map::inlineMapRow(0, layout::kUsageMapDefaultBitmapSize);

    const std::uint32_t start =
        pages.front() / layout::kUsageMapInlineWindow * layout::kUsageMapInlineWindow;
    const std::size_t span = static_cast<std::size_t>(pages.back() - start) + 1;
    const std::size_t bitmapSize =
        std::max(layout::kUsageMapDefaultBitmapSize, usage_map::inlineBitmapSize(span));
    if (bitmapSize <= maxInlineBitmap) {
        std::vector<std::uint8_t> row = usage_map::inlineMapRow(start, bitmapSize);
        auto bitmap = std::span(row).subspan(layout::kUsageMapInlineBitmap);
        for (std::uint32_t page : pages) usage_map::putBit(bitmap, page - start, true);
        return row;
    }

    std::map<std::size_t, PageBuffer> bitmaps;
    for (std::uint32_t page : pages) {
        const std::size_t range = page / layout::kUsageBitmapPagesPerMapPage;
        if (range >= layout::kUsageMapReferenceMaxPages)
            return Status(StatusCode::invalidArgument,
                          "page " + std::to_string(page) + " is beyond a usage map's reach");
        auto [it, added] = bitmaps.try_emplace(range, usage_map::newBitmapPage());
        usage_map::putBit(std::span(it->second).subspan(layout::kUsageBitmapPageData),
                          page % layout::kUsageBitmapPagesPerMapPage, true);
    }
    std::vector<std::uint32_t> numbers;
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        auto number = file.allocate();
        JET_TRY(number);
        numbers.push_back(*number);
    }
    return referenceMap(bitmaps, numbers, file);
}

Status writeGlobalUsageMap(PageFile& file, std::size_t maxInlineBitmap) {
    constexpr std::size_t kSecondRowSize =
        layout::kUsageMapInlineBitmap + layout::kUsageMapDefaultBitmapSize;
    constexpr std::size_t kSlots = 2 * layout::kRowSlotSize;
    // Both rows must share page 1.
    const std::size_t pageLimit =
        layout::kDataInitialFreeSpace - kSlots - kSecondRowSize - layout::kUsageMapInlineBitmap;
    maxInlineBitmap = std::min(maxInlineBitmap, pageLimit / layout::kUsageMapBitmapGrowStep *
                                                    layout::kUsageMapBitmapGrowStep);

    std::vector<std::uint8_t> globalRow;
    const std::size_t inlineSize =
        std::max(layout::kUsageMapDefaultBitmapSize, usage_map::inlineBitmapSize(file.pageCount()));
    if (inlineSize <= maxInlineBitmap) {
        globalRow = usage_map::inlineMapRow(0, inlineSize);
        auto bitmap = std::span(globalRow).subspan(layout::kUsageMapInlineBitmap);
        for (std::size_t page = file.pageCount(); page < inlineSize * 8; ++page)
            usage_map::putBit(bitmap, page, true);
    } else {
        // The bitmap pages are pages of the file too: count them before marking the free tail.
        const std::size_t perPage = layout::kUsageBitmapPagesPerMapPage;
        std::size_t count = (file.pageCount() + perPage - 1) / perPage;
        while ((file.pageCount() + count + perPage - 1) / perPage > count) ++count;
        if (count > layout::kUsageMapReferenceMaxPages)
            return {StatusCode::invalidArgument,
                    "the database has more pages than a usage map can cover"};
        std::vector<std::uint32_t> numbers;
        for (std::size_t i = 0; i < count; ++i) {
            auto number = file.allocate();
            JET_TRY(number);
            numbers.push_back(*number);
        }
        std::map<std::size_t, PageBuffer> bitmaps;
        for (std::size_t range = 0; range < count; ++range) {
            PageBuffer page = usage_map::newBitmapPage();
            auto bitmap = std::span(page).subspan(layout::kUsageBitmapPageData);
            for (std::size_t bit = 0; bit < perPage; ++bit) {
                if (range * perPage + bit >= file.pageCount()) usage_map::putBit(bitmap, bit, true);
            }
            bitmaps.emplace(range, page);
        }
        auto row = referenceMap(bitmaps, numbers, file);
        JET_TRY(row);
        globalRow = std::move(*row);
    }

    DataPageBuilder page(layout::kGlobalUsageMapPage,
                         DataPageBuilder::ownerTable(layout::kGlobalUsageMapPageOwner));
    page.addRow(globalRow);
    page.addRow(usage_map::inlineMapRow(0, layout::kUsageMapDefaultBitmapSize));
    return file.write(layout::kGlobalUsageMapPage, page.bytes());
}

Result<std::uint32_t> UsageMapPageWriter::add(const std::vector<std::uint8_t>& row) {
    if (m_page && !m_page->fits(row.size())) JET_TRY(finish());
    if (!m_page) {
        auto number = m_file.allocate();
        JET_TRY(number);
        m_page.emplace(*number, DataPageBuilder::ownerTable(0));
    }
    const std::uint8_t rowNumber = m_page->addRow(row);
    return rowPointer(m_page->pageNumber(), rowNumber);
}

Status UsageMapPageWriter::finish() {
    if (!m_page) return {};
    Status status = m_file.write(m_page->pageNumber(), m_page->bytes());
    m_page.reset();
    return status;
}

}  // namespace jet::build
