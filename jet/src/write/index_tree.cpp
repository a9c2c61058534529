/*
 * Reads and edits one index of a table as a B-tree of index pages. Decoded pages live in m_pages,
 * either a cache shared through IndexPageCache or the tree's own; an edit changes only that copy
 * and marks the page in m_dirty until flush encodes the dirty pages into the transaction. insert
 * and remove descend from the root, recording the page and slot taken at each level, change the
 * leaf, and then settle works back up that path, refreshing parent bounds, splitting pages past
 * capacity and releasing emptied ones. New pages come from the global free map before the file
 * grows, and are recorded in the index's own usage map.
 */
#include "write/index_tree.h"

#include <algorithm>

#include "format/data_page.h"
#include "format/layout.h"
#include "write/usage_map_editor.h"

namespace jet {

namespace {

using Bytes = std::vector<std::uint8_t>;
// Size of the page number at the end of each node entry, and of the row pointer at the end of each
// leaf entry.
constexpr std::size_t kPointer = index_page::kPointerSize;
// Limit on levels followed before a tree is called corrupt, so pages that lead back to one another
// cannot loop forever.
constexpr std::size_t kMaxDepth = 16;

// A node entry without its child page: the leaf entry it repeats.
std::span<const std::uint8_t> leafPart(const Bytes& nodeEntry) {
    return {nodeEntry.data(), nodeEntry.size() - kPointer};
}

// Plain byte order, with the shorter first on a shared prefix, is the order of entries within and
// across pages.
bool less(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

std::uint32_t childOf(const Bytes& nodeEntry) {
    return index_page::readBigEndian(nodeEntry.data() + nodeEntry.size() - kPointer);
}

Bytes nodeEntry(const Bytes& leafEntry, std::uint32_t child) {
    Bytes out = leafEntry;
    index_page::appendBigEndian(out, child);
    return out;
}

// A leaf is empty with no entries; a node also needs no tail, since a tail alone still leads to a
// child.
bool isEmpty(const IndexPage& page) {
    return page.entries.empty() && (page.leaf || page.tail == 0);
}

// A page inside the file that the global map (page 1, row 0) lists as free, as Access takes one
// before it grows the file; none when the map is a reference map or lists none.
Result<std::uint32_t> freePageInFile(Transaction& transaction, const std::string& where) {
    PageBuffer buffer{};
    JET_TRY(transaction.readPage(layout::kGlobalUsageMapPage, buffer));
    auto page = DataPage::open(buffer, layout::kGlobalUsageMapPage, where);
    JET_TRY(page);
    if (page->rowCount() == 0) return 0u;
    auto row = page->row(0, where);
    JET_TRY(row);
    constexpr std::size_t kBitmap = 5;
    // Only a row whose first byte is 0 holds its bitmap inline, after a 4-byte little-endian
    // number of the first page it covers.
    if (row->size() <= kBitmap || (*row)[0] != 0x00) return 0u;
    const std::uint32_t start = std::uint32_t{(*row)[1]} | (std::uint32_t{(*row)[2]} << 8) |
                                (std::uint32_t{(*row)[3]} << 16) | (std::uint32_t{(*row)[4]} << 24);
    // Pages 0 to 5 hold the header, the global map and the system tables' definitions.
    constexpr std::uint32_t kFirstReusable = 6;
    // Each set bit marks a free page counted from start: with start 100, bit 3 of the first bitmap
    // byte names page 103. Bits past the file's page count end the search, and 0 means none was
    // found.
    for (std::size_t bit = 0; bit < (row->size() - kBitmap) * 8; ++bit) {
        if (((*row)[kBitmap + bit / 8] & (1u << (bit % 8))) == 0) continue;
        const std::uint32_t candidate = start + static_cast<std::uint32_t>(bit);
        if (candidate >= transaction.pageCount()) break;
        if (candidate >= kFirstReusable) return candidate;
    }
    return 0u;
}

}  // namespace

// Writable tree: pages are read and edited through the transaction, and when a cache is given its
// pages map is used, so decoded pages outlive this tree.
IndexTree::IndexTree(Transaction& transaction, const TableIndex& index, std::uint32_t tdefPage,
                     std::string where, IndexPageCache* cache)
    : m_source(&transaction),
      m_transaction(&transaction),
      m_index(index),
      m_tdefPage(tdefPage),
      m_where(std::move(where)),
      m_pages(cache != nullptr ? cache->pages : m_ownPages.pages) {}

// Read-only tree over any page source; with no transaction, only the methods that read can be used
// on it.
IndexTree::IndexTree(const PageSource& source, const TableIndex& index, std::uint32_t tdefPage,
                     std::string where)
    : m_source(&source),
      m_index(index),
      m_tdefPage(tdefPage),
      m_where(std::move(where)),
      m_pages(m_ownPages.pages) {}

Result<IndexPage*> IndexTree::load(std::uint32_t pageNumber) {
    auto found = m_pages.find(pageNumber);
    // A cached page is returned as edited, so reads after an edit see the change before flush.
    if (found != m_pages.end()) return &found->second;
    // Page 0 holds the file header, never an index page, and numbers past the file are rejected
    // before any read.
    if (pageNumber == 0 || pageNumber >= m_source->pageCount())
        return corrupt("index " + m_index.displayName() + " of " + m_where + " names page " +
                       std::to_string(pageNumber) + ", which the file does not have");
    PageBuffer buffer{};
    JET_TRY(m_source->readPage(pageNumber, buffer));
    auto page = index_page::decode(buffer, pageNumber, m_where);
    JET_TRY(page);
    return &m_pages.emplace(pageNumber, std::move(*page)).first->second;
}

// For a node the child pointer is cut off, so a node page's bound is the leaf entry its last entry
// repeats; the tail, which has no entry, is not counted.
Bytes IndexTree::highest(const IndexPage& page) const {
    if (page.entries.empty()) return {};
    const Bytes& last = page.entries.back();
    if (page.leaf) return last;
    return Bytes(last.begin(), last.end() - kPointer);
}

// Returns the pages from root to leaf, each with the slot of the entry it followed; a slot equal
// to the entry count means the tail was followed. split and settle use these slots to find each
// page's entry in its parent.
Result<std::vector<IndexTree::Step>> IndexTree::descend(const Bytes& target) {
    std::vector<Step> path;
    std::uint32_t pageNumber = m_index.rootPage;
    for (;;) {
        if (path.size() > kMaxDepth)
            return corrupt("index " + m_index.displayName() + " of " + m_where +
                           " is deeper than any Jet index");
        auto page = load(pageNumber);
        JET_TRY(page);
        const IndexPage& p = **page;
        if (p.leaf) {
            path.push_back({pageNumber, 0});
            return path;
        }
        std::size_t slot = 0;
        while (slot < p.entries.size() && less(leafPart(p.entries[slot]), target)) ++slot;
        std::uint32_t child = 0;
        if (slot < p.entries.size()) {
            child = childOf(p.entries[slot]);
        } else if (p.tail != 0) {
            child = p.tail;
        } else if (!p.entries.empty()) {
            // Example: a node with bounds B and D and no tail, searched for E, follows D's child;
            // inserting E there raises that child's bound, which settle then copies into this
            // entry.
            slot = p.entries.size() - 1;  // past the last key of a page without a tail
            child = childOf(p.entries[slot]);
        } else {
            return corrupt("index page " + std::to_string(pageNumber) + " of " + m_where +
                           " is a node without children");
        }
        path.push_back({pageNumber, slot});
        pageNumber = child;
    }
}

// A page taken from the free map has its free bit cleared; otherwise allocatePage grows the file.
// Either way the page is marked as owned by this index and stored dirty, so flush writes it even
// though it was never read.
Result<std::uint32_t> IndexTree::newPage(IndexPage page) {
    auto number = freePageInFile(*m_transaction, m_where);
    JET_TRY(number);
    if (*number != 0) {
        JET_TRY(setUsageMapBit(*m_transaction, RowPointer{layout::kGlobalUsageMapPage, 0}, *number,
                               false, MapSense::freePages, m_where));
    } else {
        number = allocatePage(*m_transaction);
        JET_TRY(number);
    }
    JET_TRY(setUsageMapBit(*m_transaction, m_index.ownedPages, *number, true, MapSense::members,
                           "index " + m_index.displayName() + " of " + m_where));
    page.owner = m_tdefPage;
    m_pages[*number] = std::move(page);
    m_dirty[*number] = true;
    return *number;
}

// The cached copy and dirty flag go first, so flush never writes a released page; then the page
// leaves the index's map and is marked free in the global map, where newPage can take it again.
Status IndexTree::release(std::uint32_t pageNumber) {
    m_pages.erase(pageNumber);
    m_dirty.erase(pageNumber);
    JET_TRY(setUsageMapBit(*m_transaction, m_index.ownedPages, pageNumber, false, MapSense::members,
                           "index " + m_index.displayName() + " of " + m_where));
    return setUsageMapBit(*m_transaction, RowPointer{layout::kGlobalUsageMapPage, 0}, pageNumber,
                          true, MapSense::freePages, m_where);
}

// Splits the over-full page at path[depth] in two and gives its parent an entry for the new page,
// which may make the parent overflow in turn.
Status IndexTree::split(std::vector<Step>& path, std::size_t depth, bool appended) {
    const std::uint32_t number = path[depth].page;
    IndexPage& page = m_pages[number];
    std::vector<Bytes>& entries = page.entries;
    // Where to cut: entries appended at the right edge leave the full page full, as rows added in
    // key order do; otherwise each half takes about half the bytes.
    std::size_t cut = entries.size() - 1;
    // The right-edge cut applies only to the last page of the path when it has no next page and
    // reaches the end of the key range; for example, a leaf grown to 11 entries by an appended one
    // keeps 10 in the lower half and 1 in the upper.
    if (!(appended && page.next == 0 && (page.leaf ? true : page.tail != 0) &&
          depth + 1 == path.size())) {
        std::size_t total = 0;
        for (const Bytes& entry : entries) total += entry.size();
        std::size_t running = 0;
        cut = 0;
        // Byte-balanced cut: with four entries of 10 bytes, total 40, entries are taken while the
        // running sum stays within 20, giving cut 2. Cut is at least 1, so neither half is empty
        // even when the first entry alone exceeds half.
        while (cut < entries.size() - 1 && running + entries[cut].size() <= total / 2)
            running += entries[cut++].size();
        if (cut == 0) cut = 1;
    }
    IndexPage lower;
    lower.leaf = page.leaf;
    lower.level = page.level;
    lower.entries.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<Bytes> upperEntries(entries.begin() + static_cast<std::ptrdiff_t>(cut),
                                    entries.end());

    // Keeping the root's number leaves the index's root page valid; the root becomes a node one
    // level up, with the lower half's bound as its only entry and the upper half as its tail.
    if (depth == 0) {
        // The root keeps its page: both halves move to new pages under it.
        IndexPage upper;
        upper.leaf = page.leaf;
        upper.level = page.level;
        upper.entries = std::move(upperEntries);
        upper.tail = page.tail;
        auto lowerNumber = newPage(lower);
        JET_TRY(lowerNumber);
        auto upperNumber = newPage(upper);
        JET_TRY(upperNumber);
        // The halves are linked through m_pages once both numbers are known, since newPage stores
        // copies of lower and upper.
        IndexPage& lowerPage = m_pages[*lowerNumber];
        IndexPage& upperPage = m_pages[*upperNumber];
        lowerPage.next = *upperNumber;
        upperPage.previous = *lowerNumber;
        IndexPage& root = m_pages[number];
        const Bytes bound = highest(lowerPage);
        root.leaf = false;
        root.level = static_cast<std::uint8_t>(lowerPage.level + 1);
        root.entries = {nodeEntry(bound, *lowerNumber)};
        root.tail = *upperNumber;
        root.previous = 0;
        root.next = 0;
        m_dirty[number] = true;
        return {};
    }
    // Below the root the page keeps its number and the upper half, so its parent entry, its bound
    // and its next neighbour stay valid; the lower half becomes a new page linked in before it.
    const std::uint32_t previous = page.previous;
    lower.previous = previous;
    lower.next = number;
    auto lowerNumber = newPage(lower);
    JET_TRY(lowerNumber);
    IndexPage& kept = m_pages[number];
    kept.entries = std::move(upperEntries);
    kept.previous = *lowerNumber;
    m_dirty[number] = true;
    if (previous != 0) {
        auto before = load(previous);
        JET_TRY(before);
        (*before)->next = *lowerNumber;
        m_dirty[previous] = true;
    }
    // The new entry goes in at the kept page's slot, pushing that page's entry one place on; the
    // slot moves with it so the path still names the kept page's entry when the parent is settled.
    IndexPage& parent = m_pages[path[depth - 1].page];
    const Bytes bound = highest(m_pages[*lowerNumber]);
    parent.entries.insert(
        parent.entries.begin() + static_cast<std::ptrdiff_t>(path[depth - 1].slot),
        nodeEntry(bound, *lowerNumber));
    ++path[depth - 1].slot;
    m_dirty[path[depth - 1].page] = true;
    return {};
}

// Brings the page at path[depth] back into shape after its entries changed, then repeats one level
// up while the parent changed.
Status IndexTree::settle(std::vector<Step>& path, std::size_t depth, bool appended) {
    const std::uint32_t number = path[depth].page;
    IndexPage* page = &m_pages[number];
    m_dirty[number] = true;
    if (isEmpty(*page)) {
        // The root is never released: an emptied root is reset in place, keeping its owner.
        if (depth == 0) {
            *page = IndexPage{true, page->owner, 0, 0, 0, 0, {}};
            return {};
        }
        // Sibling links are fixed before release, which drops the cached page these numbers are
        // read from.
        if (page->previous != 0) {
            auto before = load(page->previous);
            JET_TRY(before);
            (*before)->next = page->next;
            m_dirty[page->previous] = true;
        }
        if (page->next != 0) {
            auto after = load(page->next);
            JET_TRY(after);
            (*after)->previous = page->previous;
            m_dirty[page->next] = true;
        }
        JET_TRY(release(number));
        IndexPage& parent = m_pages[path[depth - 1].page];
        const std::size_t slot = path[depth - 1].slot;
        // A slot past the entries means the page was reached through the parent's tail: the child
        // of the parent's last entry becomes the tail, or the tail is cleared when there is no
        // entry, which leaves the parent empty for the next settle.
        if (slot >= parent.entries.size()) {
            if (parent.entries.empty()) {
                parent.tail = 0;
            } else {
                parent.tail = childOf(parent.entries.back());
                parent.entries.pop_back();
            }
        } else {
            parent.entries.erase(parent.entries.begin() + static_cast<std::ptrdiff_t>(slot));
        }
        return settle(path, depth - 1, false);
    }
    bool parentChanged = false;
    if (depth > 0) {
        IndexPage& parent = m_pages[path[depth - 1].page];
        const std::size_t slot = path[depth - 1].slot;
        // Only pages reached through an entry have a bound to refresh; removing a leaf's highest
        // entry lowers its bound, and the new bound is copied here.
        if (slot < parent.entries.size()) {
            Bytes wanted = nodeEntry(highest(*page), number);
            if (parent.entries[slot] != wanted) {
                parent.entries[slot] = std::move(wanted);
                parentChanged = true;
            }
        }
    }
    // Overflow is judged on the encoded size, so a page with few but long keys can split too.
    if (index_page::encodedSize(page->entries, page->leaf) > index_page::capacity()) {
        JET_TRY(split(path, depth, appended));
        parentChanged = depth > 0;
    }
    if (depth == 0) {
        // A root left with a tail alone takes its only child's place.
        IndexPage& root = m_pages[number];
        // Lifting the only child removes a level while the root keeps its page number; the child
        // is copied before release erases it from the cache.
        if (!root.leaf && root.entries.empty() && root.tail != 0) {
            const std::uint32_t child = root.tail;
            auto only = load(child);
            JET_TRY(only);
            IndexPage lifted = **only;
            lifted.previous = 0;
            lifted.next = 0;
            JET_TRY(release(child));
            m_pages[number] = std::move(lifted);
            m_dirty[number] = true;
        }
        return {};
    }
    // Settling stops at the first level whose parent entry did not change.
    if (parentChanged) return settle(path, depth - 1, appended);
    return {};
}

Status IndexTree::insert(const Bytes& entry) {
    auto path = descend(entry);
    JET_TRY(path);
    IndexPage& leaf = m_pages[path->back().page];
    auto at = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), entry,
                               [](const Bytes& a, const Bytes& b) { return less(a, b); });
    // An entry is the key followed by the row pointer, so an equal entry means the row is already
    // indexed.
    if (at != leaf.entries.end() && *at == entry)
        return corrupt("index " + m_index.displayName() + " of " + m_where +
                       " already holds an entry for the row");
    // The new entry sorts after every entry of its leaf, which lets split leave the lower half
    // full.
    const bool appended = at == leaf.entries.end();
    leaf.entries.insert(at, entry);
    return settle(*path, path->size() - 1, appended);
}

Status IndexTree::remove(const Bytes& entry) {
    auto path = descend(entry);
    JET_TRY(path);
    IndexPage& leaf = m_pages[path->back().page];
    auto at = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), entry,
                               [](const Bytes& a, const Bytes& b) { return less(a, b); });
    if (at == leaf.entries.end() || *at != entry)
        return corrupt("index " + m_index.displayName() + " of " + m_where +
                       " has no entry for the row; the index does not match the table (compact "
                       "and repair the file in Access)");
    leaf.entries.erase(at);
    return settle(*path, path->size() - 1, false);
}

Result<std::vector<std::uint32_t>> IndexTree::rowsWithKey(const Bytes& key) {
    Bytes target = key;
    // Padding the key with kPointer zero bytes makes the smallest entry with that key, so descend
    // reaches the leaf that holds the first match.
    target.insert(target.end(), kPointer, 0);
    auto path = descend(target);
    JET_TRY(path);
    std::vector<std::uint32_t> rows;
    std::uint32_t number = path->back().page;
    std::size_t guard = 0;
    // Matches can run across several leaves, so the walk follows next links; the guard stops after
    // as many pages as the file holds, should the links loop.
    while (number != 0 && guard++ < m_source->pageCount()) {
        auto page = load(number);
        JET_TRY(page);
        for (const Bytes& entry : (*page)->entries) {
            // Entries of another length or key are skipped while they sort before the target and
            // end the walk once past it, since entries are sorted.
            if (entry.size() != key.size() + kPointer) {
                if (less(entry, target)) continue;
                return rows;
            }
            if (!std::equal(key.begin(), key.end(), entry.begin())) {
                if (less(entry, target)) continue;
                return rows;
            }
            rows.push_back(index_page::readBigEndian(entry.data() + key.size()));
        }
        number = (*page)->next;
    }
    return rows;
}

Result<std::vector<Bytes>> IndexTree::entries() {
    std::uint32_t number = m_index.rootPage;
    // Goes down the leftmost edge: each node's first child, or its tail when it has no entries.
    for (std::size_t depth = 0;; ++depth) {
        auto page = load(number);
        JET_TRY(page);
        if ((*page)->leaf) break;
        if (depth > kMaxDepth)
            return corrupt("index " + m_index.displayName() + " of " + m_where +
                           " is deeper than any Jet index");
        number = (*page)->entries.empty() ? (*page)->tail : childOf((*page)->entries.front());
    }
    std::vector<Bytes> out;
    std::size_t guard = 0;
    while (number != 0) {
        // More leaf steps than the file has pages can only come from a loop in the next links.
        if (guard++ > m_source->pageCount())
            return corrupt("the leaves of index " + m_index.displayName() + " of " + m_where +
                           " form a loop");
        auto page = load(number);
        JET_TRY(page);
        out.insert(out.end(), (*page)->entries.begin(), (*page)->entries.end());
        number = (*page)->next;
    }
    return out;
}

// Lists every page of the tree level by level from the root, following entries and tails rather
// than sibling links.
Result<std::vector<std::uint32_t>> IndexTree::pages() {
    std::vector<std::uint32_t> out;
    std::vector<std::uint32_t> level = {m_index.rootPage};
    for (std::size_t depth = 0; !level.empty(); ++depth) {
        if (depth > kMaxDepth)
            return corrupt("index " + m_index.displayName() + " of " + m_where +
                           " is deeper than any Jet index");
        std::vector<std::uint32_t> below;
        for (const std::uint32_t number : level) {
            out.push_back(number);
            auto page = load(number);
            JET_TRY(page);
            if ((*page)->leaf) continue;
            for (const Bytes& entry : (*page)->entries) below.push_back(childOf(entry));
            if ((*page)->tail != 0) below.push_back((*page)->tail);
        }
        level = std::move(below);
    }
    return out;
}

// Encodes each dirty page into the transaction's copy of that page, first setting its owner to the
// table definition page. Dirty flags are cleared only after every page was written, so a failure
// leaves them all marked.
Status IndexTree::flush() {
    for (const auto& [number, dirty] : m_dirty) {
        if (!dirty) continue;
        IndexPage& page = m_pages[number];
        page.owner = m_tdefPage;
        auto buffer = m_transaction->page(number);
        JET_TRY(buffer);
        if (!index_page::encode(page, **buffer))
            return corrupt("index page " + std::to_string(number) + " of " + m_where +
                           " overflowed while being written");
    }
    m_dirty.clear();
    return {};
}

}  // namespace jet
