/*
 * Lays a table's column definitions over one row's bytes. RowView::open reads the column count at
 * the front and finds the null mask at the end. When the table has variable columns, it also finds
 * the trailer before the mask, which holds their count and offsets. fieldAt picks a column's bytes
 * out by number, fixed offset or variable index, and field wraps it with a message. fieldFits,
 * checkField and checkFields judge whether those bytes suit the column type, and decodeField turns
 * them into a Value. Variable offsets are validated once in open(); reopen() skips that check for
 * rows open() accepted earlier.
 */
#include "read/row_codec.h"

#include "format/data_page.h"
#include "format/layout.h"
#include "format/text_codec.h"

namespace jet {

// Builds a message like "page 812, row 3, table X", leaving the table out when `table` is null.
std::string RowWhere::text() const {
    std::string out = "page " + std::to_string(pageNumber) + ", row " + std::to_string(rowIndex);
    if (table != nullptr) out += ", table " + toUtf8(*table);
    return out;
}

Result<RowView> RowView::open(std::span<const std::uint8_t> row, const TableDefinition& table,
                              const RowWhere& where) {
    return open(row, table, where, true);
}

Result<RowView> RowView::reopen(std::span<const std::uint8_t> row, const TableDefinition& table,
                                const RowWhere& where) {
    return open(row, table, where, false);
}

// Shared by open() and reopen(); checkOffsets decides whether the variable offsets are walked.
Result<RowView> RowView::open(std::span<const std::uint8_t> row, const TableDefinition& table,
                              const RowWhere& where, bool checkOffsets) {
    RowView view;
    view.m_row = ByteReader(row);
    const ByteReader& in = view.m_row;
    if (!in.u16At(layout::kRowColumnCount, view.m_columnCount))
        return corrupt("row of " + std::to_string(row.size()) +
                       " bytes is shorter than its header (" + where.text() + ")");
    // One mask bit per column, rounded up to whole bytes: 9 columns need 2 mask bytes, 16 need 2,
    // 17 need 3.
    const std::size_t maskSize = (std::size_t{view.m_columnCount} + 7) / 8;
    if (maskSize > row.size() - layout::kRowFixedArea)
        return corrupt("row of " + std::to_string(row.size()) +
                       " bytes cannot hold the null mask of " + std::to_string(view.m_columnCount) +
                       " columns (" + where.text() + ")");
    // The mask takes the last maskSize bytes of the row; with no trailer, fixed values may run
    // right up to it.
    view.m_maskStart = row.size() - maskSize;
    view.m_fixedEnd = view.m_maskStart;
    // The table's variable column count decides whether a trailer is read at all, whatever the row
    // itself holds.
    if (table.variableColumnCount == 0) return view;

    // Trailer, read backwards from the null mask: variable column count, its offsets (index 0
    // nearest), then the end of the variable data.
    std::uint16_t variableCount = 0;
    // The variable count is the field right before the mask. The first test keeps the subtraction
    // from reaching into the fixed area or below zero.
    if (view.m_maskStart < layout::kRowFixedArea + layout::kRowTrailerField ||
        !in.u16At(view.m_maskStart - layout::kRowTrailerField, variableCount))
        return corrupt("row of " + std::to_string(row.size()) +
                       " bytes is too short for its variable column count (" + where.text() + ")");
    // The count, one offset per variable column, and the end of the data.
    const std::size_t trailerSize = layout::kRowTrailerField * (std::size_t{variableCount} + 2);
    // The trailer holds variableCount + 2 fields: the count, one offset per column, and the end of
    // the data. With 3 variable columns that is 5 fields, and m_fixedEnd becomes the lowest of
    // them, where the end-of-data offset sits.
    if (trailerSize > view.m_maskStart - layout::kRowFixedArea)
        return corrupt("row claims " + std::to_string(variableCount) +
                       " variable columns, more than its " + std::to_string(row.size()) +
                       " bytes hold (" + where.text() + ")");
    view.m_variableCount = variableCount;
    view.m_fixedEnd = view.m_maskStart - trailerSize;
    // reopen stops here with m_variableCount and m_fixedEnd set and the offsets taken on trust.
    if (!checkOffsets) return view;
    // Every variable value must lie between the column count and the trailer, in order.
    std::size_t previous = layout::kRowFixedArea;
    // k runs through variableCount so the end-of-data offset is checked too. Each offset must be
    // at least the one before (starting at kRowFixedArea) and at most m_fixedEnd, which keeps
    // every value from offset k to offset k+1 inside the row and ahead of the trailer.
    for (std::size_t k = 0; k <= variableCount; ++k) {
        std::uint16_t offset = 0;
        in.u16At(view.variableOffsetPosition(k), offset);
        if (offset < previous || offset > view.m_fixedEnd)
            return corrupt("variable column offset " + hexOffset(offset) +
                           (k == variableCount ? std::string(" (end of data)")
                                               : " of column " + std::to_string(k)) +
                           " out of range " + hexOffset(previous) + ".." +
                           hexOffset(view.m_fixedEnd) + " (" + where.text() + ")");
        previous = offset;
    }
    return view;
}

// Only a fixed value running past the fixed area fails; its start is computed again here just for
// the message.
Result<FieldBytes> RowView::field(const ColumnDefinition& column, const RowWhere& where) const {
    FieldBytes out;
    if (!fieldAt(column, out)) {
        const std::size_t start = layout::kRowFixedArea + std::size_t{column.fixedOffset};
        return corrupt("fixed column " + toUtf8(column.name) + " at " + hexOffset(start) +
                       " runs past the fixed area (" + hexOffset(m_fixedEnd) + ", " + where.text() +
                       ")");
    }
    return out;
}

bool RowView::fieldAt(const ColumnDefinition& column, FieldBytes& out) const {
    // A column numbered at or past the row's count stays null; this also keeps the mask read
    // inside the row, since the mask covers only m_columnCount bits. With 10 columns, column 9 is
    // bit 1 of mask byte 1.
    if (column.number >= m_columnCount) return true;
    std::uint8_t maskByte = 0;
    m_row.u8At(m_maskStart + column.number / 8, maskByte);
    const bool bit = (maskByte >> (column.number % 8)) & 1;
    // A boolean's value is its mask bit, so it is never null and has no bytes.
    if (column.type == layout::kTypeBoolean) {
        out.null = false;
        out.boolValue = bit;
        return true;
    }
    // A clear bit means null: `out` keeps null = true and an empty span.
    if (!bit) return true;
    if (column.isFixed()) {
        const std::size_t start = layout::kRowFixedArea + std::size_t{column.fixedOffset};
        const std::size_t size = column.fixedSize();
        // Ordered so nothing can overflow: start is compared first, then size against the room
        // left after start.
        if (start > m_fixedEnd || size > m_fixedEnd - start) return false;
        out.null = false;
        m_row.bytesAt(start, size, out.bytes);
        return true;
    }
    // A row with fewer variable columns than this column's index has no offset for it, so the
    // field is null.
    if (column.variableIndex >= m_variableCount) return true;
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    m_row.u16At(variableOffsetPosition(column.variableIndex), start);
    m_row.u16At(variableOffsetPosition(std::size_t{column.variableIndex} + 1), end);
    out.null = false;
    m_row.bytesAt(start, std::size_t{end} - start, out.bytes);  // checked in open()
    return true;
}

namespace {

Status wrongSize(const ColumnDefinition& column, std::size_t size, const RowWhere& where) {
    return corrupt("value of " + std::to_string(size) + " bytes does not fit column " +
                   toUtf8(column.name) + " (" + columnTypeName(column.type) + ", " + where.text() +
                   ")");
}

Status shortDescriptor(const ColumnDefinition& column, std::size_t size, const RowWhere& where) {
    return corrupt("long value descriptor of " + std::to_string(size) + " bytes in column " +
                   toUtf8(column.name) + " (" + where.text() + ")");
}

// checkField() without the message.
bool fieldFits(const ColumnDefinition& column, const FieldBytes& field) {
    // Booleans and nulls always fit. A type with a fixed size (fixedValueSize nonzero) must match
    // it exactly. A memo or OLE field must be empty (null) or at least a whole descriptor. Every
    // other variable field fits at any size.
    if (column.type == layout::kTypeBoolean || field.null) return true;
    const std::size_t size = field.bytes.size();
    if (const std::size_t fixed = layout::fixedValueSize(column.type); fixed != 0 && size != fixed)
        return false;
    return !((column.type == layout::kTypeMemo || column.type == layout::kTypeOle) && size != 0 &&
             size < layout::kLongValueDescriptorSize);
}

}  // namespace

// After a failed fit, a type with a fixed size can only have the wrong size; the one other failure
// is a memo or OLE field shorter than a descriptor.
Status checkField(const ColumnDefinition& column, const FieldBytes& field, const RowWhere& where) {
    if (fieldFits(column, field)) return {};
    const std::size_t size = field.bytes.size();
    if (layout::fixedValueSize(column.type) != 0) return wrongSize(column, size, where);
    return shortDescriptor(column, size, where);
}

Status RowView::checkFields(const TableDefinition& table, const RowWhere& where) const {
    for (const ColumnDefinition& column : table.columns) {
        FieldBytes bytes;
        // The messages are made only for a field that fails.
        if (!fieldAt(column, bytes)) return field(column, where).status();
        // Columns are checked in table.columns order, which TableDefinition::parse sorts by
        // number, so the lowest-numbered failing column is the one reported.
        if (!fieldFits(column, bytes)) return checkField(column, bytes, where);
    }
    return {};
}

Result<Value> decodeField(const ColumnDefinition& column, const FieldBytes& field,
                          const RowWhere& where) {
    // Booleans come before the null test because their mask bit is the value itself.
    if (column.type == layout::kTypeBoolean) return Value(field.boolValue);
    if (field.null) return Value(Null{});
    const ByteReader in(field.bytes);
    const std::size_t size = field.bytes.size();
    switch (column.type) {
        // Every numeric case refuses any size other than the type's width, and integers are
        // widened to int64.
        case layout::kTypeByte: {
            std::uint8_t v = 0;
            if (size != sizeof v || !in.u8At(0, v)) return wrongSize(column, size, where);
            return Value(std::int64_t{v});
        }
        case layout::kTypeInteger: {
            std::int16_t v = 0;
            if (size != sizeof v || !in.i16At(0, v)) return wrongSize(column, size, where);
            return Value(std::int64_t{v});
        }
        case layout::kTypeLong: {
            std::int32_t v = 0;
            if (size != sizeof v || !in.i32At(0, v)) return wrongSize(column, size, where);
            return Value(std::int64_t{v});
        }
        case layout::kTypeCurrency: {
            std::int64_t v = 0;
            if (size != sizeof v || !in.i64At(0, v)) return wrongSize(column, size, where);
            return Value(Currency{v});
        }
        case layout::kTypeSingle: {
            float v = 0;
            if (size != sizeof v || !in.f32At(0, v)) return wrongSize(column, size, where);
            return Value(v);
        }
        case layout::kTypeDouble: {
            double v = 0;
            if (size != sizeof v || !in.f64At(0, v)) return wrongSize(column, size, where);
            return Value(v);
        }
        case layout::kTypeDateTime: {
            double v = 0;
            if (size != sizeof v || !in.f64At(0, v)) return wrongSize(column, size, where);
            return Value(DateTime{v});
        }
        case layout::kTypeGuid: {
            if (size != layout::kGuidSize) return wrongSize(column, size, where);
            Guid guid;
            for (std::size_t i = 0; i < layout::kGuidSize; ++i) guid.bytes[i] = field.bytes[i];
            return Value(guid);
        }
        case layout::kTypeDecimal: {
            // Sign byte, then the 128-bit magnitude as four 32-bit words, most significant first.
            if (size != layout::kDecimalSize) return wrongSize(column, size, where);
            Decimal decimal;
            // The sign is one bit of the first byte.
            decimal.negative = (field.bytes[0] & layout::kDecimalNegative) != 0;
            // The scale comes from the column definition, not from the stored bytes.
            decimal.scale = column.scale;
            for (std::size_t word = 0; word < 4; ++word)
                in.u32At(layout::kDecimalMagnitude + 4 * word, decimal.magnitude[3 - word]);
            return Value(decimal);
        }
        case layout::kTypeText:
            return Value(decodeText(field.bytes));
        case layout::kTypeMemo:
        case layout::kTypeOle:
            // An empty memo or OLE field is null; a nonempty one must hold at least the descriptor
            // before readLongValue can use it.
            if (size == 0) return Value(Null{});
            if (size < layout::kLongValueDescriptorSize)
                return shortDescriptor(column, size, where);
            return Value(std::vector<std::uint8_t>(field.bytes.begin(), field.bytes.end()));
        default:
            // Any other type passes through as its raw bytes, at whatever size.
            return Value(std::vector<std::uint8_t>(field.bytes.begin(), field.bytes.end()));
    }
}

}  // namespace jet
