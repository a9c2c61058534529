// The usage-map model on its own: what it decodes from a row and a bitmap page, and the rows and
// pages it encodes as a map grows. Reading and writing whole files is covered by the builder,
// write and space tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "format/layout.h"
#include "format/usage_map.h"

namespace {

using jet::MapSense;
using jet::UsageMap;
namespace layout = jet::layout;
using Pages = std::vector<std::uint32_t>;

constexpr std::uint32_t kPerBitmapPage = layout::kUsageBitmapPagesPerMapPage;  // 32736

Pages pagesOf(const UsageMap& map, std::uint32_t pageCount) {
    auto pages = map.pages(pageCount, "test");
    EXPECT_TRUE(pages.ok()) << pages.status().message();
    return pages.ok() ? *pages : Pages{};
}

TEST(UsageMapModel, InlineMapsRoundTripThroughTheirRow) {
    struct Case {
        const char* name;
        Pages members;
        std::uint32_t start;
        std::size_t bitmapSize;
    };
    const Case cases[] = {
        {"one page", {7}, 0, 64},
        {"window starts at the multiple of 512 below the first", {1030, 1100}, 1024, 64},
        {"span past 512 pages grows in 4-byte steps", {600, 1567}, 512, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UsageMap map = UsageMap::inlineOf(c.members);
        const std::vector<std::uint8_t> row = map.row();
        ASSERT_EQ(row.size(), layout::kUsageMapInlineBitmap + c.bitmapSize);
        ASSERT_EQ(UsageMap::check(row), UsageMap::RowFault::none);
        const UsageMap decoded = UsageMap::decode(row);
        EXPECT_EQ(decoded.kind(), UsageMap::Kind::inlineMap);
        EXPECT_EQ(decoded.start(), c.start);
        EXPECT_EQ(decoded.inlineBitmapSize(), c.bitmapSize);
        EXPECT_EQ(pagesOf(decoded, 1u << 20), c.members);
        EXPECT_EQ(decoded.row(), row);
    }
}

TEST(UsageMapModel, ReferenceMapsRoundTripThroughTheirRowAndBitmapPages) {
    const Pages members = {5, kPerBitmapPage - 1, 3 * kPerBitmapPage + 17};
    ASSERT_TRUE(UsageMap::reaches(members.back()));
    ASSERT_FALSE(
        UsageMap::reaches(std::uint64_t{layout::kUsageMapReferenceMaxPages} * kPerBitmapPage));
    UsageMap map = UsageMap::referenceOf(members);
    EXPECT_TRUE(map.hasWindow(0));
    EXPECT_FALSE(map.hasWindow(1));
    EXPECT_TRUE(map.hasWindow(3));
    map.setBitmapPageNumber(0, 40);
    map.setBitmapPageNumber(3, 41);

    const std::vector<std::uint8_t> row = map.row();
    ASSERT_EQ(row.size(), layout::kUsageMapReferenceRowSize);
    UsageMap decoded = UsageMap::decode(row);
    ASSERT_EQ(decoded.kind(), UsageMap::Kind::reference);
    ASSERT_EQ(decoded.slotCount(), layout::kUsageMapReferenceMaxPages);
    EXPECT_EQ(decoded.bitmapPageNumber(0), 40u);
    EXPECT_EQ(decoded.bitmapPageNumber(1), 0u);
    EXPECT_EQ(decoded.bitmapPageNumber(3), 41u);
    for (std::size_t slot : {std::size_t{0}, std::size_t{3}}) {
        const jet::PageBuffer page = map.bitmapPage(slot);
        EXPECT_TRUE(UsageMap::isBitmapPage(page));
        decoded.loadBitmapPage(slot, page);
    }
    EXPECT_EQ(pagesOf(decoded, 4 * kPerBitmapPage), members);

    // A bit set in place on a bitmap page is the bit the model reads back.
    jet::PageBuffer page = map.bitmapPage(3);
    UsageMap::setOnBitmapPage(page, 3 * kPerBitmapPage + 18, true);
    decoded.loadBitmapPage(3, page);
    EXPECT_TRUE(decoded.covers(3 * kPerBitmapPage + 18) && decoded.test(3 * kPerBitmapPage + 18));

    // Bytes past the slots of a decoded row are kept as they were.
    std::vector<std::uint8_t> longRow = row;
    longRow.push_back(0xAB);
    EXPECT_EQ(UsageMap::decode(longRow).row(), longRow);
}

TEST(UsageMapModel, RowsThatAreNoMapAreNamed) {
    using Fault = UsageMap::RowFault;
    EXPECT_EQ(UsageMap::check({}), Fault::empty);
    EXPECT_EQ(UsageMap::check(std::vector<std::uint8_t>{0x00, 1, 0, 0}), Fault::shortInline);
    EXPECT_EQ(UsageMap::check(std::vector<std::uint8_t>{0x07, 0, 0, 0, 0}), Fault::unknownKind);
    // A short reference row holds as many slots as fit.
    const std::vector<std::uint8_t> shortReference = {0x01, 9, 0, 0, 0, 8, 0};
    ASSERT_EQ(UsageMap::check(shortReference), Fault::none);
    EXPECT_EQ(UsageMap::decode(shortReference).slotCount(), 1u);
}

TEST(UsageMapModel, PagesOutsideTheFileAreDamage) {
    const UsageMap map = UsageMap::inlineOf(Pages{3, 90});
    auto pages = map.pages(50, "table t");
    ASSERT_FALSE(pages.ok());
    EXPECT_EQ(pages.status().message(),
              "usage map names page 90, outside the file's pages 1..49 (table t)");
    EXPECT_FALSE(UsageMap::inlineOf(Pages{0}).pages(50, "table t").ok()) << "page 0";
}

TEST(UsageMapModel, AMembersMapSlidesItsWindowThenGrows) {
    Pages members;
    const UsageMap empty = UsageMap::newEmpty();
    // An empty map's window moves to the page: still 64 bytes.
    const UsageMap slid = empty.inlineReaching(1030, true, MapSense::members, 5000, members);
    EXPECT_EQ(slid.start(), 1024u);
    EXPECT_EQ(slid.inlineBitmapSize(), 64u);
    EXPECT_EQ(members, (Pages{1030}));
    // Page 700 and page 1030 span 519 pages from 512: the bitmap grows by one 4-byte step.
    const UsageMap grown = slid.inlineReaching(700, true, MapSense::members, 5000, members);
    EXPECT_EQ(grown.start(), 512u);
    EXPECT_EQ(grown.inlineBitmapSize(), 68u);
    EXPECT_EQ(members, (Pages{700, 1030}));
    EXPECT_EQ(pagesOf(grown, 5000), members);
}

TEST(UsageMapModel, TheFreePageMapSaysFreePastTheEndOfTheFile) {
    const UsageMap global = UsageMap::freePagesInline(100, 64);
    EXPECT_FALSE(global.test(99));
    EXPECT_TRUE(global.test(100));
    EXPECT_TRUE(global.test(511));

    // Grown to take a page past its window: old bits kept, new ones free past the end.
    Pages unused;
    const UsageMap grown = global.inlineReaching(600, false, MapSense::freePages, 601, unused);
    EXPECT_EQ(grown.start(), 0u);
    EXPECT_TRUE(grown.test(100)) << "an old bit";
    EXPECT_FALSE(grown.test(550)) << "inside the file";
    EXPECT_FALSE(grown.test(600)) << "the page taken";
    EXPECT_TRUE(grown.test(601)) << "past the end";

    // As a reference map, its bitmap pages (the file's last pages) count as used, even when the
    // old inline map called them free.
    for (const std::uint64_t pageCount :
         {std::uint64_t{100}, std::uint64_t{kPerBitmapPage - 1}, std::uint64_t{kPerBitmapPage}}) {
        SCOPED_TRACE(pageCount);
        const std::size_t slots = UsageMap::freePagesReferenceSlots(pageCount).value_or(0);
        ASSERT_GT(slots, 0u);
        EXPECT_GE(slots * kPerBitmapPage, pageCount + slots) << "covers its own pages";
        EXPECT_LT((slots - 1) * kPerBitmapPage, pageCount + slots) << "no spare bitmap page";
    }
    EXPECT_FALSE(UsageMap::freePagesReferenceSlots(std::uint64_t{17} * kPerBitmapPage))
        << "past a reference map's reach";

    const Pages own = {700};
    const UsageMap reference = UsageMap::freePagesReference(701, own, &global);
    EXPECT_TRUE(reference.test(100)) << "the old map's bit";
    EXPECT_FALSE(reference.test(600)) << "inside the file, beyond the old map";
    EXPECT_FALSE(reference.test(700)) << "its own bitmap page";
    EXPECT_TRUE(reference.test(701)) << "past the end";
    EXPECT_EQ(reference.bitmapPageNumber(0), 700u);
}

}  // namespace
