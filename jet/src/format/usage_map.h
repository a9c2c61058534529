#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/layout.h"
#include "jet/status.h"

namespace jet {

// What a set bit means in a usage map.
enum class MapSense {
    members,    // the page belongs to the map (owned pages, pages with free space)
    freePages,  // the page is free (the global map on page 1)
};

// A usage map: the set of pages a table, index or long-value column owns (or has free space
// on), or the free pages of the file. It is stored as a row on a data page, in one of two kinds:
//   inline     0x00, uint32 start page, bitmap to the end of the row: bit i is page start + i
//   reference  0x01, up to 17 uint32 page numbers (0 = none) of bitmap pages (type 0x05); the
//              k-th covers pages k * 32736 .. k * 32736 + 32735, its bitmap after "05 01 00 00"
// Either kind is a list of windows, each a bitmap whose bit i is page `first + i`: an inline map
// has one window, a reference map one per bitmap-page slot (absent while its slot is 0 or its
// page has not been loaded).
//
// This type only decodes and encodes bytes: the pages behind a reference map are read and
// written by the caller, which hands bitmap pages in through `loadBitmapPage` and writes out
// what `row` and `bitmapPage` give.
class UsageMap {
public:
    enum class Kind : std::uint8_t {
        inlineMap = layout::kUsageMapInline,
        reference = layout::kUsageMapReference,
    };

    // Why a row cannot be decoded as a usage map.
    enum class RowFault {
        none,
        empty,
        shortInline,  // an inline row without its start page
        unknownKind,  // neither 0x00 nor 0x01
    };

    // ---- decoding

    static RowFault check(std::span<const std::uint8_t> row);
    // Decodes a row that `check` accepts. A reference map's windows are absent until their
    // bitmap pages are loaded.
    static UsageMap decode(std::span<const std::uint8_t> row);
    static bool isBitmapPage(const PageBuffer& page);
    // Takes the bitmap of `page` (an `isBitmapPage`) as reference window `slot`.
    void loadBitmapPage(std::size_t slot, const PageBuffer& page);

    Kind kind() const { return m_kind; }
    // Inline: the start page and the bitmap's size in bytes.
    std::uint32_t start() const { return m_start; }
    std::size_t inlineBitmapSize() const { return m_windows[0].size(); }
    // Reference: the bitmap-page slots the row holds (up to 17; a short row holds fewer) and the
    // page number in each (0 = none).
    std::size_t slotCount() const { return m_slotCount; }
    std::uint32_t bitmapPageNumber(std::size_t slot) const { return m_bitmapPages[slot]; }
    // Whether reference window `slot` is present (loaded, added or made by `referenceOf`).
    bool hasWindow(std::size_t slot) const { return !m_windows[slot].empty(); }

    // Windows: 1 for an inline map, `slotCount` for a reference map.
    std::size_t windowCount() const;
    // Whether the map has a bit for `page`, and the bit.
    bool covers(std::uint64_t page) const;
    bool test(std::uint64_t page) const;
    // Appends the pages whose bits are set in window `window`, ascending. A page outside the
    // file's pages 1..pageCount-1 is corrupt; `where` names the map for the message.
    Status appendPages(std::size_t window, std::uint32_t pageCount,
                       std::vector<std::uint32_t>& pages, const std::string& where) const;
    // Every set page, ascending, with the same check.
    Result<std::vector<std::uint32_t>> pages(std::uint32_t pageCount,
                                             const std::string& where) const;

    // ---- encoding

    // The reference slot whose bitmap page covers `page`, and whether a reference map reaches
    // it at all.
    static std::size_t slotOf(std::uint64_t page) {
        return page / layout::kUsageBitmapPagesPerMapPage;
    }
    static bool reaches(std::uint64_t page) {
        return slotOf(page) < layout::kUsageMapReferenceMaxPages;
    }
    // The bitmap size an inline map needs for `bits` pages: at least the 64 bytes of a new map,
    // grown in 4-byte steps.
    static std::size_t inlineSizeFor(std::uint64_t bits);
    // The largest bitmap (a whole number of 4-byte steps) of an inline row of at most `rowSize`
    // bytes.
    static std::size_t largestInlineBitmap(std::size_t rowSize);
    // Whether a map row of `rowSize` bytes can be rewritten in place as a reference row.
    static bool holdsReferenceRow(std::size_t rowSize) {
        return rowSize >= layout::kUsageMapReferenceRowSize;
    }

    // An inline map of `members` (ascending, not empty): its start page is the multiple of 512
    // at or below the first, its bitmap the smallest that reaches the last.
    static UsageMap inlineOf(std::span<const std::uint32_t> members);
    // An inline map starting at `start` with a clear bitmap of `bitmapSize` bytes.
    static UsageMap emptyInline(std::uint32_t start, std::size_t bitmapSize);
    // The map a new table, index or column starts with: inline from page 0, 64 clear bytes.
    static UsageMap newEmpty() { return emptyInline(0, layout::kUsageMapDefaultBitmapSize); }
    // A reference map of `members` (every one `reaches`), one window per 32736-page range that
    // has a member; its bitmap-page numbers are 0 until `setBitmapPageNumber`.
    static UsageMap referenceOf(std::span<const std::uint32_t> members);

    // The global map of a file of `pageCount` pages, every page in use: an inline map starting at
    // page 0 of `bitmapSize` bytes whose bits past the end say "free".
    static UsageMap freePagesInline(std::uint32_t pageCount, std::size_t bitmapSize);
    // How many bitmap pages a reference global map needs to cover a file of `pageCount` pages
    // together with those bitmap pages themselves (appended at its end); nullopt when that is
    // more than a reference map holds.
    static std::optional<std::size_t> freePagesReferenceSlots(std::uint64_t pageCount);
    // The reference global map of a file of `pageCount` pages whose last pages are its bitmap
    // pages `bitmapPages` (slot k in page `bitmapPages[k]`): those pages are used, pages below
    // `pageCount` keep the bit `before` (an inline global map) gives them or are used where it
    // has none, pages past the end are free.
    static UsageMap freePagesReference(std::uint32_t pageCount,
                                       std::span<const std::uint32_t> bitmapPages,
                                       const UsageMap* before);

    // The inline map this one (inline) becomes to take `page`, which it does not cover. Members
    // keep their bits, and the window moves to start at the multiple of 512 at or below the
    // first member; the bitmap keeps its size when that reaches, else grows to
    // `inlineSizeFor`. The global map keeps its start and bits, says "free" for the pages it
    // newly covers past the end of a file of `pageCount` pages, and takes `bit` for `page`.
    // The members of the grown map, ascending, are left in `members` (members sense only).
    UsageMap inlineReaching(std::uint32_t page, bool bit, MapSense sense, std::uint32_t pageCount,
                            std::vector<std::uint32_t>& members) const;

    // Adds reference window `slot` held on page `pageNumber`: clear for a members map, for the
    // global map "free" past the end of a file of `pageCount` pages.
    void addBitmapPage(std::size_t slot, std::uint32_t pageNumber, MapSense sense,
                       std::uint32_t pageCount);
    void setBitmapPageNumber(std::size_t slot, std::uint32_t pageNumber);
    // Sets the bit of `page`, which the map `covers`.
    void set(std::uint64_t page, bool bit);

    // The map's row: an inline map's header and bitmap; a reference map's kind and slots over
    // the bytes of the row it was decoded from (69 bytes for a new one).
    std::vector<std::uint8_t> row() const;
    // The bitmap page of reference window `slot`, header included.
    PageBuffer bitmapPage(std::size_t slot) const;
    // Sets the bit of `page` on the bitmap page that covers it, in place.
    static void setOnBitmapPage(PageBuffer& bitmapPage, std::uint64_t page, bool bit);

private:
    std::uint64_t windowFirst(std::size_t window) const;

    Kind m_kind = Kind::inlineMap;
    std::uint32_t m_start = 0;
    std::size_t m_slotCount = 0;
    std::array<std::uint32_t, layout::kUsageMapReferenceMaxPages> m_bitmapPages{};
    // One bitmap per window; empty where a reference window is absent.
    std::array<std::vector<std::uint8_t>, layout::kUsageMapReferenceMaxPages> m_windows{};
    // A reference map's row as decoded, whose bytes past the slots are kept.
    std::vector<std::uint8_t> m_referenceRow;
};

}  // namespace jet
