/*
 * Reads memo and OLE values from the descriptor a row stores. LongValueDescriptor::parse splits
 * the field into length, storage kind, first row pointer and stamp, and an inline value is copied
 * straight from the field. For the other kinds, walkLongValue loads the first LVAL row through
 * readLvalRow and compares the descriptor's stamp with the page's. It then either takes that
 * single row whole, or follows each row's leading next pointer and appends the bytes after it
 * until the pointer is 0. readLongValue, readLongValueInto and longValueRows share that walk and
 * differ only in whether they collect bytes or row pointers; singleRowBytes runs the single-row
 * checks on a page the caller already holds.
 */
#include "read/long_value.h"

#include <unordered_set>

#include "format/byte_reader.h"
#include "format/data_page.h"
#include "format/layout.h"

namespace jet {

namespace {

// One LVAL row as found on its page, with what callers check before trusting it: the page's stamp
// and row count and the slot's deleted flag. `bytes` points into the PageBuffer the page was read
// into, so it is valid only until that buffer is read into again.
struct LvalRow {
    std::span<const std::uint8_t> bytes;
    bool deleted = false;
    bool missing = false;  // the page has no such row
    std::uint16_t rowCount = 0;
    std::uint32_t pageStamp = 0;
};

// The raw pointer is split as everywhere in this file: the low byte is the row index and the bits
// above it are the page, so raw 0x0312 reads as row 18 of page 3.
Status missingRow(std::uint32_t raw, const LvalRow& row, const std::string& where) {
    return corrupt("long value points at row " + std::to_string(raw & 0xFF) + " of page " +
                   std::to_string(raw >> 8) + ", which has " + std::to_string(row.rowCount) +
                   " rows (" + where + ")");
}

// Declared ahead so readLvalRow can hand the page it loads to the same checks that singleRowBytes
// runs on a page it was given.
Result<LvalRow> lvalRowIn(const PageBuffer& buffer, std::uint32_t raw, const std::string& where);

// Reads the LVAL row `raw` names into `buffer`.
Result<LvalRow> readLvalRow(const PageSource& source, std::uint32_t raw, PageBuffer& buffer,
                            const std::string& where) {
    const RowPointer pointer = RowPointer::fromRaw(raw);
    // Page 0 and pages past the end are refused before anything is read, so a damaged pointer
    // gives a message naming its page, the file's page count and `where`.
    if (pointer.pageNumber == 0 || pointer.pageNumber >= source.pageCount())
        return corrupt("long value points at page " + std::to_string(pointer.pageNumber) +
                       " outside the file (" + std::to_string(source.pageCount()) + " pages, " +
                       where + ")");
    JET_TRY(source.readPage(pointer.pageNumber, buffer));
    return lvalRowIn(buffer, raw, where);
}

// The LVAL row `raw` names in `buffer`, which holds its page.
Result<LvalRow> lvalRowIn(const PageBuffer& buffer, std::uint32_t raw, const std::string& where) {
    const RowPointer pointer = RowPointer::fromRaw(raw);
    auto page = DataPage::open(buffer, pointer.pageNumber, where);
    JET_TRY(page);
    if (!page->isLongValuePage())
        return corrupt("long value points at page " + std::to_string(pointer.pageNumber) +
                       ", which is not a long-value page (" + where + ")");
    LvalRow row;
    // The stamp is read before the row index is checked, so a caller gets it even for a missing
    // row; walkLongValue compares stamps before it looks at `missing` or `deleted`.
    ByteReader(buffer).u32At(layout::kDataChainStamp, row.pageStamp);
    row.rowCount = page->rowCount();
    // An index past the page's row count is reported, not refused: `missing` is set and rowCount
    // kept, so walkLongValue can build missingRow's message and singleRowBytes can simply give up.
    if (pointer.rowIndex >= page->rowCount()) {
        row.missing = true;
        return row;
    }
    // Deletion is reported, not refused, because a snapshot reader may still use a deleted first
    // row whose page kept its stamp.
    row.deleted = page->slot(pointer.rowIndex).deleted;
    auto bytes = page->row(pointer.rowIndex, where);
    JET_TRY(bytes);
    row.bytes = *bytes;
    return row;
}

Status deletedRow(std::uint32_t raw, const std::string& where) {
    return corrupt("long value points at deleted row " + std::to_string(raw & 0xFF) + " of page " +
                   std::to_string(raw >> 8) + " (" + where + ")");
}

Status replaced(const std::string& where) {
    return {StatusCode::conflict,
            "the value was replaced by a later change to its record since it was read; read "
            "the record again (" +
                where + ")"};
}

// Follows the value's rows; `data` (if given) receives the value, `rows` (if given) the raw
// pointer of each row.
Status walkLongValue(const PageSource& source, const LongValueDescriptor& descriptor,
                     const std::string& where, LongValueReader reader,
                     std::vector<std::uint8_t>* data, std::vector<std::uint32_t>* rows) {
    // No value can hold more bytes than the file: this also keeps a damaged length from
    // asking for a huge allocation.
    if (descriptor.length > source.byteSize())
        return corrupt("long value claims " + std::to_string(descriptor.length) +
                       " bytes, more than the file holds (" + where + ")");
    // An empty value touches no page: success, with nothing appended to `data` and no rows
    // recorded.
    if (descriptor.length == 0) return {};

    PageBuffer buffer{};
    auto first = readLvalRow(source, descriptor.firstRow, buffer, where);
    JET_TRY(first);
    // Stamp first: a page reset and reused carries a new stamp. For a snapshot, a mismatch means
    // the value was replaced (conflict); for a current reader, the live descriptor and its page
    // disagree, which is corruption.
    if (first->pageStamp != descriptor.stamp) {
        if (reader == LongValueReader::snapshot) return replaced(where);
        return corrupt("long value carries stamp " + hexOffset(descriptor.stamp) +
                       " but its page " + std::to_string(descriptor.firstRow >> 8) + " carries " +
                       hexOffset(first->pageStamp) + " (" + where + ")");
    }
    if (first->missing) return missingRow(descriptor.firstRow, *first, where);
    // Only a snapshot gets past a deleted first row; `freed` below then limits it to a one-row
    // chain.
    if (first->deleted && reader == LongValueReader::current)
        return deletedRow(descriptor.firstRow, where);

    if (descriptor.kind == LongValueDescriptor::Kind::singleRow) {
        // The row holds the value and nothing else: another size means its slot or the
        // descriptor is damaged, and the bytes would be some other text (or free space).
        if (first->bytes.size() != descriptor.length)
            return corrupt("long value claims " + std::to_string(descriptor.length) +
                           " bytes but its row " + std::to_string(descriptor.firstRow & 0xFF) +
                           " on page " + std::to_string(descriptor.firstRow >> 8) + " holds " +
                           std::to_string(first->bytes.size()) + " (" + where + ")");
        if (data != nullptr)
            data->assign(first->bytes.begin(), first->bytes.begin() + descriptor.length);
        if (rows != nullptr) rows->push_back(descriptor.firstRow);
        return {};
    }

    // A freed chain is only read while it is one row: the pages of its other rows may have
    // been reset and given to other values, and their pointers carry no stamp to tell.
    const bool freed = first->deleted;
    // The reserve is bounded by the file-size check above, so a damaged length cannot ask for more
    // than the file's bytes.
    if (data != nullptr) data->reserve(descriptor.length);
    std::size_t total = 0;
    // Raw pointers already followed; a repeat means the chain loops and would never reach a 0 next
    // pointer.
    std::unordered_set<std::uint32_t> visited;
    std::uint32_t next = descriptor.firstRow;
    // The first row is already in hand, so haveRow skips the read on the first pass. Each later
    // row is read into the same `buffer`, which replaces the previous row's bytes, so each chunk
    // is copied out before the next read.
    LvalRow row = *first;
    bool haveRow = true;
    while (next != 0) {
        // This is tested before each row is taken. A pointer still to follow once `total` has
        // reached the length means the chain runs long: for length 100 with chunks of 60 and 40,
        // total is 100 after the second row, so a nonzero next pointer fails here.
        if (total >= descriptor.length)
            return corrupt("long value chain runs on past its length of " +
                           std::to_string(descriptor.length) + " bytes (page " +
                           std::to_string(next >> 8) + ", " + where + ")");
        if (!visited.insert(next).second)
            return corrupt("long value chain loops back to page " + std::to_string(next >> 8) +
                           " row " + std::to_string(next & 0xFF) + " (" + where + ")");
        if (!haveRow) {
            // A freed chain stops as soon as it needs a second row, before anything from another
            // page is read.
            if (freed) return replaced(where);
            auto read = readLvalRow(source, next, buffer, where);
            JET_TRY(read);
            row = *read;
            if (row.missing) return missingRow(next, row, where);
            // Later rows are refused when deleted for both readers; only a deleted first row of a
            // one-row chain can reach the loop's end for a snapshot.
            if (row.deleted) return deletedRow(next, where);
        }
        haveRow = false;
        std::uint32_t following = 0;
        // Each chain row starts with the raw pointer of the next row (0 on the last); its data
        // follows at kLongValueChunkPointer.
        if (!ByteReader(row.bytes).u32At(0, following))
            return corrupt("long value chain row of " + std::to_string(row.bytes.size()) +
                           " bytes on page " + std::to_string(next >> 8) +
                           " has no next pointer (" + where + ")");
        // A row with no data would let a chain run through every row of the file for nothing.
        if (row.bytes.size() <= layout::kLongValueChunkPointer)
            return corrupt("long value chain row " + std::to_string(next & 0xFF) + " on page " +
                           std::to_string(next >> 8) + " holds no data (" + where + ")");
        const auto chunk = row.bytes.subspan(layout::kLongValueChunkPointer);
        if (data != nullptr) data->insert(data->end(), chunk.begin(), chunk.end());
        if (rows != nullptr) rows->push_back(next);
        total += chunk.size();
        next = following;
    }
    // The loop ended on a 0 pointer with fewer bytes than stated.
    if (total < descriptor.length)
        return corrupt("long value chain ends after " + std::to_string(total) + " of " +
                       std::to_string(descriptor.length) + " bytes (" + where + ")");
    // The last chunk may hold bytes past the stated length, and resize drops them: stated 100 with
    // chunks of 60 and 50 collects 110 bytes, cut back to 100.
    if (data != nullptr) data->resize(descriptor.length);
    return {};
}

}  // namespace

// The first word packs the length (kLongValueLengthMask) and the storage kind
// (kLongValueKindMask); the first row pointer and the stamp are the words after it.
Result<LongValueDescriptor> LongValueDescriptor::parse(std::span<const std::uint8_t> field,
                                                       const std::string& where) {
    const ByteReader in(field);
    std::uint32_t word = 0;
    LongValueDescriptor descriptor;
    // The field must hold the whole descriptor even for kinds with no inline data; a shorter field
    // is corrupt whatever its kind.
    if (!in.u32At(0, word) || !in.u32At(layout::kLongValuePointer, descriptor.firstRow) ||
        !in.u32At(layout::kLongValueStamp, descriptor.stamp) ||
        field.size() < layout::kLongValueDescriptorSize)
        return corrupt("long value descriptor of " + std::to_string(field.size()) + " bytes (" +
                       where + ")");
    descriptor.length = word & layout::kLongValueLengthMask;
    switch (word & layout::kLongValueKindMask) {
        case layout::kLongValueInline:
            descriptor.kind = Kind::inlineData;
            // Inline data is whatever follows the descriptor; a stated length larger than that is
            // refused, and bytes past it are cut off by first() below.
            descriptor.inlineBytes = field.subspan(layout::kLongValueDescriptorSize);
            if (descriptor.length > descriptor.inlineBytes.size())
                return corrupt("inline long value claims " + std::to_string(descriptor.length) +
                               " bytes but holds " + std::to_string(descriptor.inlineBytes.size()) +
                               " (" + where + ")");
            descriptor.inlineBytes = descriptor.inlineBytes.first(descriptor.length);
            break;
        case layout::kLongValueSingleRow:
            descriptor.kind = Kind::singleRow;
            break;
        case layout::kLongValueChain:
            descriptor.kind = Kind::chain;
            break;
        default:
            // The message shows the first word's top byte.
            return corrupt("long value of unknown storage kind " + hexOffset(word >> 24) + " (" +
                           where + ")");
    }
    return descriptor;
}

Result<std::vector<std::uint8_t>> readLongValue(const PageSource& source,
                                                std::span<const std::uint8_t> field,
                                                const std::string& where, LongValueReader reader) {
    std::vector<std::uint8_t> value;
    JET_TRY(readLongValueInto(source, field, where, value, reader));
    return value;
}

Status readLongValueInto(const PageSource& source, std::span<const std::uint8_t> field,
                         const std::string& where, std::vector<std::uint8_t>& out,
                         LongValueReader reader) {
    auto parsed = LongValueDescriptor::parse(field, where);
    JET_TRY(parsed);
    // `out` is cleared only after the descriptor parses, so a parse error leaves it as it was; a
    // walk error can leave some chunks already appended.
    out.clear();
    if (parsed->kind == LongValueDescriptor::Kind::inlineData) {
        out.assign(parsed->inlineBytes.begin(), parsed->inlineBytes.end());
        return {};
    }
    return walkLongValue(source, *parsed, where, reader, &out, nullptr);
}

// Runs lvalRowIn on the caller's page with an empty `where`, because every failure turns into
// nullopt and the message is discarded. A deleted row always gives nullopt here, as for a current
// reader. The returned span points into `page` and is trimmed to the stated length.
std::optional<std::span<const std::uint8_t>> singleRowBytes(const LongValueDescriptor& descriptor,
                                                            const PageBuffer& page) {
    if (descriptor.kind != LongValueDescriptor::Kind::singleRow || descriptor.length == 0)
        return std::nullopt;
    auto row = lvalRowIn(page, descriptor.firstRow, std::string());
    if (!row.ok() || row->pageStamp != descriptor.stamp || row->missing || row->deleted ||
        row->bytes.size() < descriptor.length)
        return std::nullopt;
    return row->bytes.first(descriptor.length);
}

// Always walks as a current reader, so any deleted row is refused; an inline value gives an empty
// list and reads no page.
Result<std::vector<std::uint32_t>> longValueRows(const PageSource& source,
                                                 std::span<const std::uint8_t> field,
                                                 const std::string& where) {
    auto parsed = LongValueDescriptor::parse(field, where);
    JET_TRY(parsed);
    std::vector<std::uint32_t> rows;
    if (parsed->kind == LongValueDescriptor::Kind::inlineData) return rows;
    JET_TRY(walkLongValue(source, *parsed, where, LongValueReader::current, nullptr, &rows));
    return rows;
}

}  // namespace jet
