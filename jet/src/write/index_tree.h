#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jet/status.h"
#include "pager/transaction.h"
#include "read/index_definition.h"
#include "read/index_page.h"

namespace jet {

// Index pages decoded once and kept for the rest of a transaction, shared by the trees of one
// table's indexes (every change to them goes through IndexTree, which keeps them current).
struct IndexPageCache {
    std::map<std::uint32_t, IndexPage> pages;
};

// The B-tree of one physical index, changed through a Transaction. Entries are kept in byte
// order; each node entry repeats the last entry under its child, and a node's rightmost child
// at the right edge of its level is its tail. The root stays on its page: when it fills, its
// entries move to two new pages and it becomes their parent. A page that fills splits in two,
// the new page taking the lower half and joining the sibling chain; a page left empty leaves
// its parent and the chain and returns to the file's free pages. Pages are kept decoded until
// flush() writes them back.
class IndexTree {
public:
    // With `cache`, decoded pages are taken from it and left in it; it must belong to this
    // transaction.
    IndexTree(Transaction& transaction, const TableIndex& index, std::uint32_t tdefPage,
              std::string where, IndexPageCache* cache = nullptr);
    // Reading only: entries() and rowsWithKey().
    IndexTree(const PageSource& source, const TableIndex& index, std::uint32_t tdefPage,
              std::string where);

    // Adds `entry` (key and big-endian row pointer). Errors: corrupt when the tree is damaged
    // or already holds the entry; ioError.
    Status insert(const std::vector<std::uint8_t>& entry);
    // Removes `entry`. Errors: corrupt when the tree does not hold it; ioError.
    Status remove(const std::vector<std::uint8_t>& entry);
    // The row pointers (raw, page << 8 | row) of the entries whose key is `key`.
    Result<std::vector<std::uint32_t>> rowsWithKey(const std::vector<std::uint8_t>& key);
    // Every leaf entry, leftmost leaf first along the sibling chain. Errors: corrupt for a
    // damaged page or a chain that loops.
    Result<std::vector<std::vector<std::uint8_t>>> entries();
    // Every page of the tree, root first, each level after the one above. Errors: corrupt for a
    // damaged page or a tree deeper than any Jet index.
    Result<std::vector<std::uint32_t>> pages();
    // Writes every changed page into the transaction.
    Status flush();

private:
    struct Step {
        std::uint32_t page = 0;
        std::size_t slot = 0;  // the entry followed; entries.size() for the tail
    };
    Result<IndexPage*> load(std::uint32_t pageNumber);
    Result<std::vector<Step>> descend(const std::vector<std::uint8_t>& target);
    Status settle(std::vector<Step>& path, std::size_t depth, bool appended);
    Status split(std::vector<Step>& path, std::size_t depth, bool appended);
    Status release(std::uint32_t pageNumber);
    Result<std::uint32_t> newPage(IndexPage page);
    std::vector<std::uint8_t> highest(const IndexPage& page) const;

    const PageSource* m_source;
    Transaction* m_transaction = nullptr;
    TableIndex m_index;
    std::uint32_t m_tdefPage;
    std::string m_where;
    IndexPageCache m_ownPages;
    std::map<std::uint32_t, IndexPage>& m_pages;
    std::map<std::uint32_t, bool> m_dirty;
};

}  // namespace jet
