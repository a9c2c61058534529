#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "jet/result_set.h"
#include "jet/status.h"
#include "pager/page_source.h"
#include "read/row_codec.h"
#include "read/table_definition.h"

namespace jet {

// The live rows of one table as one scan found them: where each lives and its stored bytes (a
// moved row's bytes come from its target), one buffer for all. Every row was checked when it
// was read (its layout and the size of every field), so decoding a short value from it later
// cannot fail; memo and OLE values are read from the file only when asked for. Never changed
// once read: snapshots share it.
struct TableRows {
    TableDefinition table;
    std::vector<RowLocation> locations;
    std::vector<std::uint32_t> ends;  // row i is bytes[ends[i - 1] (0 for the first), ends[i])
    std::vector<std::uint8_t> bytes;

    std::size_t size() const { return locations.size(); }
    std::span<const std::uint8_t> row(std::size_t index) const {
        const std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
        return {bytes.data() + begin, ends[index] - begin};
    }
    RowWhere where(std::size_t index) const {
        return {&table.name, locations[index].pageNumber, locations[index].rowIndex};
    }
    // The stored bytes of column `column` (an index into table.columns) of row `index`, valid
    // while these rows are.
    Result<FieldBytes> field(std::size_t index, std::size_t column) const;
    // Its short value; memo and OLE values come back as their stored field (see decodeField).
    Result<Value> value(std::size_t index, std::size_t column) const;
};

// One record a write of this process changed, added or removed, at `location`.
struct RowChange {
    enum class Kind : std::uint8_t { changed, added, removed };
    Kind kind = Kind::changed;
    RowLocation location;
};

// `rows` as they are after `change`, with `table` (read after the change) as their definition:
// the record at the change's location is read again, added in its place in page order or left
// out; every other row is copied as it was. `index` receives the record's index in the result
// (changed, added) or in `rows` (removed). Errors: notFound when `rows` do not hold a changed or
// removed record, or already hold an added one, or when an added record's place is not clear
// (the caller then reads the table again); those of readRowAt.
Result<std::shared_ptr<const TableRows>> rowsAfterChange(const PageSource& source,
                                                         const TableRows& rows,
                                                         const TableDefinition& table,
                                                         const RowChange& change,
                                                         std::size_t& index);

// Every live row of `table`, in the order scanPages visits them. Errors: those of the scan, and
// corrupt for a row whose layout or field sizes are damaged.
Result<std::shared_ptr<const TableRows>> readTableRows(const PageSource& source,
                                                       const TableDefinition& table);
// The one record at `location`. Errors: as visitRowAt, and as readTableRows.
Result<std::shared_ptr<const TableRows>> readRowAt(const PageSource& source,
                                                   const TableDefinition& table,
                                                   RowLocation location);

}  // namespace jet
