/*
 * Converts an index page between its on-disk layout and a list of whole entries. decode checks the
 * page type and reads the header fields. It then follows the entry-end bitmap at kEntryMask, where
 * each set bit marks where an entry stops in the area starting at kEntries. Every entry after the
 * first is stored without the shared prefix, and decode copies that prefix back from the first
 * entry. encode does the reverse: sharedPrefix chooses how many leading bytes are stored once, and
 * encodedSize is used to refuse a page that would not fit.
 */
#include "read/index_page.h"

#include <algorithm>

#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/layout.h"

namespace jet::index_page {

namespace {

constexpr std::size_t kFreeSpace = 0x02;
constexpr std::size_t kOwner = 0x04;
constexpr std::size_t kPrevious = 0x0C;
constexpr std::size_t kNext = 0x10;
constexpr std::size_t kTail = 0x14;
constexpr std::size_t kPrefixLength = 0x18;
constexpr std::size_t kLevel = 0x1A;
constexpr std::size_t kEntryMask = 0x1B;
constexpr std::size_t kEntryMaskSize = 453;
// The entry area starts right after the bitmap, at 0x1B + 453 = 0x1E0; each bitmap bit stands for
// one byte offset of that area.
constexpr std::size_t kEntries = kEntryMask + kEntryMaskSize;  // 0x1E0

// How many leading bytes every entry shares. Only key bytes are shared: the pointers at the end
// of each entry are left whole.
std::size_t sharedPrefix(const std::vector<std::vector<std::uint8_t>>& entries, bool leaf) {
    // With fewer than two entries there is no prefix. Only the first and last entries are
    // compared, and the limit is the shortest key part among all entries, so no trailing pointer
    // byte is ever shared. Worked example: leaf keys 41 42 43 and 41 42 44 share 2 bytes.
    if (entries.size() < 2) return 0;
    const std::size_t tailBytes = leaf ? kPointerSize : 2 * kPointerSize;
    std::size_t limit = SIZE_MAX;
    for (const auto& entry : entries)
        limit = std::min(limit, entry.size() > tailBytes ? entry.size() - tailBytes : 0);
    const auto& first = entries.front();
    const auto& last = entries.back();
    std::size_t length = 0;
    while (length < limit && first[length] == last[length]) ++length;
    return length;
}

}  // namespace

// Every byte from the start of the entry area to the end of the page.
std::size_t capacity() {
    return layout::kPageSize - kEntries;
}

std::size_t encodedSize(const std::vector<std::vector<std::uint8_t>>& entries, bool leaf) {
    std::size_t size = 0;
    for (const auto& entry : entries) size += entry.size();
    const std::size_t prefix = sharedPrefix(entries, leaf);
    // Each entry after the first saves the prefix. Worked example: three 10-byte entries sharing 4
    // bytes take 30 − 4 × 2 = 22 bytes.
    return entries.empty() ? 0 : size - prefix * (entries.size() - 1);
}

std::uint32_t readBigEndian(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

Result<IndexPage> decode(const PageBuffer& buffer, std::uint32_t pageNumber,
                         const std::string& where) {
    const auto fail = [&](const std::string& problem) {
        return corrupt("index page " + std::to_string(pageNumber) + " of " + where + ": " +
                       problem);
    };
    if (buffer[0] != layout::kPageIndexLeaf && buffer[0] != layout::kPageIndexNode)
        return fail("not an index page (type " + std::to_string(buffer[0]) + ")");
    IndexPage page;
    page.leaf = buffer[0] == layout::kPageIndexLeaf;
    const ByteReader in(buffer);
    in.u32At(kOwner, page.owner);
    in.u32At(kPrevious, page.previous);
    in.u32At(kNext, page.next);
    in.u32At(kTail, page.tail);
    in.u8At(kLevel, page.level);
    std::uint16_t prefixLength = 0;
    in.u16At(kPrefixLength, prefixLength);
    const std::size_t pointerBytes = page.leaf ? kPointerSize : 2 * kPointerSize;
    std::size_t start = 0;
    std::vector<std::uint8_t> prefix;
    // bit is the offset, within the entry area, just past the entry that ends there; start is
    // where the previous entry ended.
    for (std::size_t bit = 0; bit < kEntryMaskSize * 8; ++bit) {
        if ((buffer[kEntryMask + bit / 8] & (1u << (bit % 8))) == 0) continue;
        // Entry ends must rise strictly and stay inside the area, which also rejects an empty
        // entry.
        if (bit > capacity() || bit <= start) return fail("an entry ends outside the entry area");
        const auto* from = buffer.data() + kEntries + start;
        const auto* to = buffer.data() + kEntries + bit;
        std::vector<std::uint8_t> entry;
        if (page.entries.empty()) {
            // The first entry is stored whole, including the prefix that the later entries leave
            // out.
            if (static_cast<std::size_t>(to - from) < prefixLength)
                return fail("the shared prefix is longer than the first entry");
            prefix.assign(from, from + prefixLength);
            entry.assign(from, to);
        } else {
            entry = prefix;
            entry.insert(entry.end(), from, to);
        }
        // An entry must hold at least its trailing pointers: 4 bytes on a leaf and 8 on a node.
        if (entry.size() < pointerBytes) return fail("an entry is shorter than its pointer");
        page.entries.push_back(std::move(entry));
        start = bit;
    }
    return page;
}

bool encode(const IndexPage& page, PageBuffer& out) {
    // This check comes before anything is written, so `out` stays unchanged when the entries do
    // not fit.
    if (encodedSize(page.entries, page.leaf) > capacity()) return false;
    const std::size_t prefix = sharedPrefix(page.entries, page.leaf);
    PageBuffer buffer{};
    build::ByteWriter writer(buffer);
    writer.u8At(0, page.leaf ? layout::kPageIndexLeaf : layout::kPageIndexNode);
    writer.u8At(1, layout::kPageMarker);
    writer.u32At(kOwner, page.owner);
    writer.u32At(kPrevious, page.previous);
    writer.u32At(kNext, page.next);
    // A leaf always gets a zero tail, whatever page.tail holds.
    writer.u32At(kTail, page.leaf ? 0 : page.tail);
    writer.u16At(kPrefixLength, static_cast<std::uint16_t>(prefix));
    writer.u8At(kLevel, page.level);
    std::size_t position = 0;
    for (std::size_t i = 0; i < page.entries.size(); ++i) {
        const auto& entry = page.entries[i];
        const std::size_t skip = i == 0 ? 0 : prefix;
        std::copy(entry.begin() + static_cast<std::ptrdiff_t>(skip), entry.end(),
                  buffer.begin() + static_cast<std::ptrdiff_t>(kEntries + position));
        position += entry.size() - skip;
        // After the copy, position is the end of this entry, and its bit is set here; decode uses
        // the same bits to find where entries end.
        buffer[kEntryMask + position / 8] |= static_cast<std::uint8_t>(1u << (position % 8));
    }
    // The free space is what remains of the entry area after the last entry.
    writer.u16At(kFreeSpace, static_cast<std::uint16_t>(capacity() - position));
    out = buffer;
    return true;
}

}  // namespace jet::index_page
