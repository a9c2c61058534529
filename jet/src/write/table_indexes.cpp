/*
 * Keeps a table's indexes in step with one row change inside a transaction. open() reads the index
 * definitions once per Memory and hands later calls a copy, along with the shared page cache.
 * change() first decodes the indexed columns of the old and new row and builds every index entry,
 * so that a bad key or a missing required value stops the change before any tree is touched. It
 * then moves each entry that differs through an IndexTree, flushes that tree, and updates the
 * index's distinct-key count in the table definition page.
 */
#include "write/table_indexes.h"

#include <algorithm>

#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/text_codec.h"
#include "read/index_key.h"
#include "read/index_page.h"
#include "read/row_codec.h"
#include "write/index_tree.h"

namespace jet {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string quote(std::u16string_view name) {
    return "\"" + toUtf8(name) + "\"";
}

// Packs the page number into the high bits and the row index into the low 8 bits: page 5, row 3
// gives 0x503.
std::uint32_t rawPointer(RowPointer pointer) {
    return (pointer.pageNumber << 8) | pointer.rowIndex;
}

// One index's entry for a row, or none when the index leaves the row out.
struct Entry {
    bool present = false;
    bool anyNull = false;
    Bytes key;
    Bytes whole;  // key and row pointer
};

}  // namespace

TableIndexes::TableIndexes(Transaction& transaction, const TableDefinition& table,
                           std::vector<TableIndex> indexes, IndexPageCache* pages)
    : m_transaction(&transaction), m_table(&table), m_indexes(std::move(indexes)), m_pages(pages) {}

Result<TableIndexes> TableIndexes::open(Transaction& transaction, const TableDefinition& table,
                                        Memory* memory) {
    // A Memory that already holds the definitions is reused, so the file is not read again, and
    // its page cache is shared.
    if (memory != nullptr && memory->indexes)
        return TableIndexes(transaction, table, *memory->indexes, &memory->pages);
    auto indexes = readTableIndexes(transaction, table);
    JET_TRY(indexes);
    if (memory == nullptr) return TableIndexes(transaction, table, std::move(*indexes), nullptr);
    // The first open with a Memory keeps a copy of the definitions for the later rows of the same
    // writer.
    memory->indexes = *indexes;
    return TableIndexes(transaction, table, std::move(*indexes), &memory->pages);
}

// Returns one slot per table column, but only indexed columns are filled. An indexed memo or OLE
// column is accepted only when it is null, and then it stays at the default value.
Result<std::vector<Value>> TableIndexes::keyValues(const StoredRow& row) const {
    const TableDefinition& table = *m_table;
    const RowWhere where{&table.name, row.slot.pageNumber, row.slot.rowIndex};
    auto view = RowView::open(row.bytes, table, where);
    JET_TRY(view);
    std::vector<Value> values(table.columns.size());
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (!table.columns[i].indexed) continue;
        auto field = view->field(table.columns[i], where);
        JET_TRY(field);
        if (table.columns[i].isLongValue()) {
            if (!field->null)
                return Status(StatusCode::unsupported,
                              "column " + quote(table.columns[i].name) + " of table " +
                                  quote(table.name) +
                                  " is a memo or OLE column in an index; this program cannot "
                                  "compute such keys, so it cannot change the record (nothing "
                                  "was changed)");
            continue;
        }
        auto value = decodeField(table.columns[i], *field, where);
        JET_TRY(value);
        values[i] = std::move(*value);
    }
    return values;
}

Status TableIndexes::change(const std::optional<StoredRow>& before,
                            const std::optional<StoredRow>& after) {
    // With no indexes, neither row is decoded.
    if (m_indexes.empty()) return {};
    const TableDefinition& table = *m_table;
    const std::string where = "table " + quote(table.name);
    std::optional<std::vector<Value>> oldValues;
    std::optional<std::vector<Value>> newValues;
    if (before) {
        auto values = keyValues(*before);
        JET_TRY(values);
        oldValues = std::move(*values);
    }
    if (after) {
        auto values = keyValues(*after);
        JET_TRY(values);
        newValues = std::move(*values);
    }
    const auto entryFor = [&](const TableIndex& index, const std::vector<Value>& values,
                              RowPointer slot) -> Result<Entry> {
        Entry entry;
        bool allNull = true;
        for (const IndexKeyColumn& key : index.keys) {
            // A boolean column never counts as null here, so it never makes a key absent or null.
            const bool null = isNull(values[key.column]) &&
                              table.columns[key.column].type != layout::kTypeBoolean;
            entry.anyNull = entry.anyNull || null;
            allNull = allNull && null;
        }
        // When the index ignores nulls and every key column is null, the entry stays not present
        // and the row gets no entry in that index.
        if (index.ignoresNulls() && allNull) return entry;
        auto key = index_key::encode(table, index, values);
        if (!key) {
            Status status = key.status();
            return Status(status.code(), status.message() + " (" + where + ", index " +
                                             index.displayName() + "; nothing was changed)");
        }
        entry.present = true;
        entry.key = std::move(*key);
        entry.whole = entry.key;
        // The entry is the key followed by the big-endian row pointer. Rows with equal keys
        // therefore still have distinct entries, ordered by row pointer.
        index_page::appendBigEndian(entry.whole, rawPointer(slot));
        return entry;
    };

    struct Plan {
        Entry before;
        Entry after;
    };
    std::vector<Plan> plans(m_indexes.size());
    // The keys first: a key that cannot be computed, or a missing required value, refuses the
    // change before any tree is touched. A duplicate is found while the entries move; the
    // transaction is then never committed, so the file stays as it was either way.
    for (std::size_t i = 0; i < m_indexes.size(); ++i) {
        const TableIndex& index = m_indexes[i];
        if (oldValues) {
            auto entry = entryFor(index, *oldValues, before->slot);
            // Any failure to compute the old key ends the change here, before any tree is touched.
            if (!entry && entry.status().code() != StatusCode::unsupported) return entry.status();
            // An old key this program cannot compute cannot be found to be removed.
            JET_TRY(entry);
            plans[i].before = std::move(*entry);
        }
        if (newValues) {
            // For a required index, a null in any key column (booleans excepted) refuses the new
            // row.
            if (index.required())
                for (const IndexKeyColumn& key : index.keys)
                    if (isNull((*newValues)[key.column]) &&
                        table.columns[key.column].type != layout::kTypeBoolean)
                        return Status(StatusCode::invalidArgument,
                                      "index " + index.displayName() + " of " + where +
                                          " requires a value in column " +
                                          quote(table.columns[key.column].name) +
                                          " (nothing was changed)");
            auto entry = entryFor(index, *newValues, after->slot);
            JET_TRY(entry);
            plans[i].after = std::move(*entry);
        }
    }
    for (std::size_t i = 0; i < m_indexes.size(); ++i) {
        const TableIndex& index = m_indexes[i];
        Plan& plan = plans[i];
        // The same presence and the same bytes (same key, same slot) leave the tree alone, as with
        // an update of unindexed columns that keeps its slot.
        if (plan.before.present == plan.after.present && plan.before.whole == plan.after.whole)
            continue;
        IndexTree tree(*m_transaction, index, table.tdefPage, where, m_pages);
        // The net change to the count of distinct keys: -1 when the old key loses its last row, +1
        // when the new key had no rows. Moving a row's only entry to a fresh key nets 0.
        int distinctChange = 0;
        if (plan.before.present) {
            JET_TRY(tree.remove(plan.before.whole));
            auto others = tree.rowsWithKey(plan.before.key);
            JET_TRY(others);
            // The lookup runs after the removal, so an empty answer means the removed entry was
            // the key's last.
            if (others->empty()) --distinctChange;
        }
        if (plan.after.present) {
            auto holders = tree.rowsWithKey(plan.after.key);
            JET_TRY(holders);
            // The old entry has already been removed, so a row that keeps its key does not collide
            // with itself. A key containing a null skips the uniqueness test.
            if (index.unique() && !plan.after.anyNull && !holders->empty())
                return Status(StatusCode::invalidArgument,
                              "index " + index.displayName() + " of " + where +
                                  " already holds this key for another record; its values must "
                                  "be unique (nothing was changed)");
            if (holders->empty()) ++distinctChange;
            JET_TRY(tree.insert(plan.after.whole));
        }
        // Each tree's pages reach the transaction before the count in the definition page is
        // adjusted.
        JET_TRY(tree.flush());
        if (distinctChange != 0) {
            auto tdef = m_transaction->page(table.tdefPage);
            JET_TRY(tdef);
            std::uint32_t count = 0;
            // The count sits at the index's own offset in the table definition page. A decrease
            // stops at zero rather than wrapping.
            ByteReader(**tdef).u32At(index.distinctKeysOffset, count);
            if (distinctChange > 0)
                ++count;
            else if (count > 0)
                --count;
            build::ByteWriter(**tdef).u32At(index.distinctKeysOffset, count);
        }
    }
    return {};
}

}  // namespace jet
