#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/data_page.h"
#include "jet/status.h"
#include "jet/value.h"
#include "pager/transaction.h"
#include "read/index_definition.h"
#include "read/table_definition.h"
#include "write/index_tree.h"

namespace jet {

// Keeps every index of one table in step with its rows inside a Transaction: for a row added,
// removed or changed, it computes each index's entry before and after, refuses what the indexes
// forbid, and moves the entries; the distinct-key counts in the table definition follow.
class TableIndexes {
public:
    // What one table's index work keeps between the rows of one transaction: the descriptors and
    // the decoded pages.
    struct Memory {
        std::optional<std::vector<TableIndex>> indexes;
        IndexPageCache pages;
    };
    // Errors: as readTableIndexes. With `memory` (of this transaction and table), descriptors and
    // pages read before are taken from it.
    static Result<TableIndexes> open(Transaction& transaction, const TableDefinition& table,
                                     Memory* memory = nullptr);

    bool empty() const { return m_indexes.empty(); }
    const std::vector<TableIndex>& indexes() const { return m_indexes; }

    // One row as stored: its bytes and its own slot (the one index entries name).
    struct StoredRow {
        std::span<const std::uint8_t> bytes;
        RowPointer slot;
    };
    // Changes the entries for a row going from `before` to `after` (either may be absent: an
    // insert or a delete). Refused, with the file as it was: a key a unique index already holds
    // for another row, a null in a key column of a required index (invalidArgument, naming the
    // index and the table); a key this program cannot compute (unsupported). Errors: corrupt when
    // an index lacks the entry of a row it should hold; ioError.
    Status change(const std::optional<StoredRow>& before, const std::optional<StoredRow>& after);

private:
    TableIndexes(Transaction& transaction, const TableDefinition& table,
                 std::vector<TableIndex> indexes, IndexPageCache* pages);
    Result<std::vector<Value>> keyValues(const StoredRow& row) const;

    Transaction* m_transaction;
    const TableDefinition* m_table;
    std::vector<TableIndex> m_indexes;
    IndexPageCache* m_pages;
};

}  // namespace jet
