#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "format/data_page_builder.h"
#include "jet/status.h"
#include "pager/page_file.h"

namespace jet::build {

// Encodes the usage map of `pages` (any order, no duplicates) as the row a TDEF or long-value
// list points at: an inline map (UsageMap::inlineOf) when its bitmap fits `maxInlineBitmap`
// bytes, else a reference map whose bitmap pages are allocated and written through `file`.
Result<std::vector<std::uint8_t>> buildUsageMap(
    std::vector<std::uint32_t> pages, PageFile& file,
    std::size_t maxInlineBitmap = layout::kUsageMapMaxInlineBitmap);

// Page 1: the global map (row 0, a set bit is a free page: every page the file has is in use,
// the bits past its end are set) and the second, empty map Jet keeps beside it (row 1).
// Call after every other page is allocated; a file too large for an inline global map gets a
// reference map, whose bitmap pages are allocated here. Writes page 1.
Status writeGlobalUsageMap(PageFile& file,
                           std::size_t maxInlineBitmap = layout::kUsageMapMaxInlineBitmap);

// Places usage-map rows on data pages with owner 0, opening a new page when one is full.
class UsageMapPageWriter {
public:
    explicit UsageMapPageWriter(PageFile& file) : m_file(file) {}
    // Returns the row pointer of the stored row.
    Result<std::uint32_t> add(const std::vector<std::uint8_t>& row);
    Status finish();

private:
    PageFile& m_file;
    std::optional<DataPageBuilder> m_page;
};

}  // namespace jet::build
