#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "format/row_image.h"
#include "format/table_layout.h"
#include "jet/result_set.h"
#include "jet/status.h"
#include "jet/value.h"
#include "pager/transaction.h"
#include "read/table_definition.h"
#include "write/table_indexes.h"

namespace jet {

// Inserts, updates and deletes the rows of one table inside a Transaction: row images, memo
// and OLE values on the column's own LVAL pages (the rows of a value replaced or deleted are
// freed, and pages whose rows are all freed are used again; see the space rule in
// docs/architecture.md), data pages found through the free-space map or appended, usage maps,
// the row count and AutoNumber counter in the table definition. Nothing
// reaches the file before the Transaction commits, so every check fails with the file as it
// was. Column indexes are positions in TableDefinition::columns (col_num order, the order of a
// result set that selects the whole table).
class RowWriter {
public:
    // Reads the table definition at `tdefPage` through the transaction and, unless
    // `pagesChecked` says a read of the file as it stands already did, checks the table's pages
    // as a scan does (row count, moved rows): nothing is written into a damaged table.
    static Result<RowWriter> open(Transaction& transaction, std::uint32_t tdefPage,
                                  std::u16string tableName, bool pagesChecked = false);

    // Errors: unsupported (the table has indexes), invalidArgument (a wrong count or type of
    // values, an AutoNumber given a value, a row over 4060 bytes), corrupt, ioError.
    Result<RowLocation> insert(const std::vector<Value>& values);
    // Errors: unsupported (an indexed column among `changes`), invalidArgument, notFound (no
    // row of this table at `row`), conflict (the row's bytes no longer hash to
    // `expectedVersion`, or it was deleted), corrupt, ioError.
    Status update(RowLocation row, std::uint64_t expectedVersion,
                  const std::vector<std::pair<std::size_t, Value>>& changes);
    // Errors: unsupported (the table has indexes), notFound, conflict, corrupt, ioError.
    Status remove(RowLocation row, std::uint64_t expectedVersion);

    const TableDefinition& definition() const { return m_table; }

private:
    // Where a row's bytes are: its own slot, or the target its slot points at.
    struct StoredRow {
        RowPointer holder;
        bool moved = false;
        std::vector<std::uint8_t> bytes;
    };

    RowWriter(Transaction& transaction, TableDefinition table);
    std::string where() const;
    Result<StoredRow> locate(RowLocation row) const;
    Status checkVersion(const StoredRow& stored, RowLocation row, std::uint64_t expected) const;
    Status encodeChange(std::size_t columnIndex, const Value& value,
                        build::EncodedCell& cell) const;
    // Decides which long values stay inline, stores the others, and returns the row's size.
    Result<std::size_t> storeLongValues(std::vector<build::EncodedCell>& cells);
    Result<build::LongValueDescriptor> storeLongValue(const ColumnDefinition& column,
                                                      std::span<const std::uint8_t> payload);
    // Frees the LVAL rows of the value `field` (a column's stored bytes) once the row no longer
    // names it; a value that does not check out is left where it is.
    Status freeLongValue(const ColumnDefinition& column, std::span<const std::uint8_t> field);
    const LongValueColumnMaps* longValueMaps(std::uint16_t columnNumber) const;
    std::string longValueWhere(std::uint16_t columnNumber) const;

    // A page ready to take a row of `size` bytes, and the stamp it carries (bytes 8..11).
    struct PageChoice {
        std::uint32_t page = 0;
        std::uint32_t stamp = 0;
    };
    // Finds a page of the table (or, with `longValues`, of that column's LVAL pages) with room
    // for `size` bytes: one listed in the free-space map, a long-value page whose rows were all
    // freed (reset with a new stamp), or a new page.
    Result<PageChoice> pageFor(std::size_t size, const LongValueColumnMaps* longValues);
    Result<RowPointer> appendTo(std::uint32_t page, std::span<const std::uint8_t> row,
                                std::uint16_t slotFlags);
    // Puts `row` on a page pageFor() chose and returns where it went.
    Result<RowPointer> placeRow(std::span<const std::uint8_t> row, std::uint16_t slotFlags,
                                const LongValueColumnMaps* longValues);
    // Sets both flag bits on a slot (the bytes stay, as Jet leaves them).
    Status markDeleted(RowPointer slot);
    Status adjustTableDefinition(int rowCountChange, const std::vector<std::uint32_t>* autoNumbers);

    Transaction* m_transaction;
    TableDefinition m_table;
    build::RowShape m_shape;
    // The index work of this writer's transaction, kept between its rows.
    std::shared_ptr<TableIndexes::Memory> m_indexMemory = std::make_shared<TableIndexes::Memory>();
};

}  // namespace jet
