/*
 * Turns column values into Jet row images. encodeColumnValue checks one value against its column
 * and produces its stored bytes in an EncodedCell. placeLongValues then decides which memo and OLE
 * cells stay inline so that the row fits kMaxRowSize. encodeRowImage lays out the column count,
 * fixed area, variable data, offset table and null mask, writing the descriptor each out-of-row
 * long value carries. rowImageSize gives the byte count that both of those steps depend on, and
 * errors come back as messages rather than codes.
 */
#include "format/row_image.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "format/byte_writer.h"
#include "format/text_codec.h"

namespace jet::build {

namespace {

constexpr std::size_t kColumnCountSize = 2;
constexpr std::size_t kOffsetSize = 2;

std::size_t nullMaskSize(std::size_t columns) {
    // One bit per column number, rounded up: 9 columns take 2 bytes.
    return (columns + 7) / 8;
}

template <typename T>
void appendLittleEndian(std::vector<std::uint8_t>& out, T value) {
    // Goes through ByteWriter so the bytes are little-endian whatever the host order; any T other
    // than the four named types is written as a 64-bit integer.
    std::array<std::uint8_t, sizeof(T)> bytes{};
    ByteWriter writer(bytes);
    if constexpr (std::is_same_v<T, double>)
        writer.f64(value);
    else if constexpr (std::is_same_v<T, float>)
        writer.f32(value);
    else if constexpr (std::is_same_v<T, std::int16_t>)
        writer.i16(value);
    else if constexpr (std::is_same_v<T, std::int32_t>)
        writer.i32(value);
    else
        writer.i64(value);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// What a value holds, for messages.
std::string valueKind(const Value& value) {
    // The cases follow the index order of Value's alternatives, so they must change with it.
    switch (value.index()) {
        case 0:
            return "null";
        case 1:
            return "a boolean";
        case 2:
            return "an integer";
        case 3:
            return "a currency amount";
        case 4:
            return "a single-precision number";
        case 5:
            return "a double";
        case 6:
            return "a date";
        case 7:
            return "a GUID";
        case 8:
            return "a decimal";
        case 9:
            return "text";
        default:
            return "binary data";
    }
}

// Text as stored; a value that would start with FF FE when stored plain is kept only if its
// compressed form reads back the same (readers take FF FE as the compression marker).
bool encodeStoredText(const std::u16string& text, bool compress, std::vector<std::uint8_t>& out) {
    if (!text.empty() && text.front() == 0xFEFF) {
        out = encodeText(text, true);
        return decodeText(out) == text;
    }
    out = encodeText(text, compress);
    return true;
}

// The first and last day Jet stores, as days since 1899-12-30: 100-01-01 and 9999-12-31.
constexpr double kFirstDateDay = -657434;
constexpr double kLastDateDay = 2958465;

std::optional<std::string> notANumber(double number, std::uint8_t type) {
    if (std::isnan(number))
        return "NaN (not a number) cannot be stored in a " + columnTypeName(type) + " column";
    if (std::isinf(number))
        return std::string(number < 0 ? "minus " : "") + "infinity cannot be stored in a " +
               columnTypeName(type) + " column";
    return std::nullopt;
}

// A text column's length counts UTF-16 code units, two bytes each: a character beyond U+FFFF
// (an emoji, a rare ideograph) takes two of them.
std::string textTooLong(const std::u16string& text, std::size_t limit) {
    std::size_t characters = 0;
    // A valid high-low surrogate pair counts as one character, so characters falls below
    // text.size() exactly when the text holds a pair; an unpaired surrogate counts as one.
    for (std::size_t i = 0; i < text.size(); ++i, ++characters)
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
    // With no pairs, character and code-unit counts agree and the short message is enough.
    if (characters == text.size())
        return "text of " + std::to_string(characters) +
               " characters is longer than the column's " + std::to_string(limit);
    return "text of " + std::to_string(characters) + " characters takes " +
           std::to_string(text.size()) +
           " UTF-16 code units (a character beyond U+FFFF, such as "
           "an emoji, takes two), more than the column's " +
           std::to_string(limit);
}

bool isVariable(const ColumnDefinition& column) {
    return !column.isFixed();
}

}  // namespace

std::optional<std::string> encodeColumnValue(const ColumnDefinition& column, const Value& value,
                                             EncodedCell& cell) {
    // Every field is reset first, so nothing from a cell's earlier value carries over into this
    // one.
    cell.present = false;
    cell.bytes.clear();
    cell.inlineLongValue = false;
    cell.asStored = false;
    if (isNull(value)) {
        // A Yes/No value lives only in the null-mask bit, so null has no way to be stored.
        if (column.type == layout::kTypeBoolean)
            return "a Yes/No column cannot be null (Jet stores only true or false)";
        return std::nullopt;
    }
    const auto wrongType = [&]() -> std::optional<std::string> {
        return "expected a value for a " + columnTypeName(column.type) + " column, got " +
               valueKind(value);
    };
    std::int64_t number = 0;
    // Checks the range and leaves the accepted value in number; any alternative other than int64_t
    // is reported as the wrong type rather than converted.
    const auto integerIn = [&](std::int64_t low, std::int64_t high) -> std::optional<std::string> {
        const auto* integer = std::get_if<std::int64_t>(&value);
        if (integer == nullptr) return wrongType();
        if (*integer < low || *integer > high)
            return std::to_string(*integer) + " is outside the range of a " +
                   columnTypeName(column.type) + " column (" + std::to_string(low) + " to " +
                   std::to_string(high) + ")";
        number = *integer;
        return std::nullopt;
    };

    cell.present = true;
    switch (column.type) {
        case layout::kTypeBoolean: {
            const auto* flag = std::get_if<bool>(&value);
            if (flag == nullptr) return wrongType();
            // A boolean has no bytes: present becomes its null-mask bit, so false is stored as a
            // cleared bit.
            cell.present = *flag;
            return std::nullopt;
        }
        case layout::kTypeByte:
            if (auto problem = integerIn(0, 255)) return problem;
            cell.bytes.push_back(static_cast<std::uint8_t>(number));
            return std::nullopt;
        case layout::kTypeInteger:
            // E.g. 40000 is rejected for an Integer column, whose range is -32768 to 32767.
            if (auto problem = integerIn(std::numeric_limits<std::int16_t>::min(),
                                         std::numeric_limits<std::int16_t>::max()))
                return problem;
            appendLittleEndian(cell.bytes, static_cast<std::int16_t>(number));
            return std::nullopt;
        case layout::kTypeLong:
            if (auto problem = integerIn(std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()))
                return problem;
            appendLittleEndian(cell.bytes, static_cast<std::int32_t>(number));
            return std::nullopt;
        case layout::kTypeCurrency: {
            const auto* amount = std::get_if<Currency>(&value);
            if (amount == nullptr) return wrongType();
            appendLittleEndian(cell.bytes, amount->tenThousandths);
            return std::nullopt;
        }
        case layout::kTypeSingle: {
            const auto* single = std::get_if<float>(&value);
            if (single == nullptr) return wrongType();
            if (auto problem = notANumber(*single, column.type)) return problem;
            appendLittleEndian(cell.bytes, *single);
            return std::nullopt;
        }
        case layout::kTypeDouble: {
            // A Double column also accepts a float, which widens exactly; a Single column accepts
            // only floats.
            double real = 0;
            if (const auto* given = std::get_if<double>(&value))
                real = *given;
            else if (const auto* single = std::get_if<float>(&value))
                real = static_cast<double>(*single);
            else
                return wrongType();
            if (auto problem = notANumber(real, column.type)) return problem;
            appendLittleEndian(cell.bytes, real);
            return std::nullopt;
        }
        case layout::kTypeDateTime: {
            const auto* date = std::get_if<DateTime>(&value);
            if (date == nullptr) return wrongType();
            if (!std::isfinite(date->days)) return "the date is not a finite number of days";
            // Jet keeps dates of the years 100 to 9999: days from 100-01-01 (-657434, its
            // times of day taking the fraction below) up to the end of 9999-12-31.
            if (date->days <= kFirstDateDay - 1 || date->days >= kLastDateDay + 1)
                return "the date lies outside the years 100 to 9999, which is all Jet stores";
            appendLittleEndian(cell.bytes, date->days);
            return std::nullopt;
        }
        case layout::kTypeGuid: {
            const auto* guid = std::get_if<Guid>(&value);
            if (guid == nullptr) return wrongType();
            cell.bytes.assign(guid->bytes.begin(), guid->bytes.end());
            return std::nullopt;
        }
        case layout::kTypeText:
        case layout::kTypeMemo: {
            const auto* text = std::get_if<std::u16string>(&value);
            if (text == nullptr) return wrongType();
            // size() * 2 counts UTF-16 bytes, as length does; the limit passed to textTooLong is
            // in code units.
            if (column.type == layout::kTypeText && text->size() * 2 > column.length)
                return textTooLong(*text, column.length / 2);
            bool compress = column.isCompressible();
            // A memo too long for one LVAL row is stored as a chain, which Access never
            // compresses.
            if (column.type == layout::kTypeMemo && compress &&
                text->size() * 2 > layout::kLongValueMaxSingleRow) {
                std::vector<std::uint8_t> compressed = encodeText(*text, true);
                compress = compressed.size() <= layout::kLongValueMaxSingleRow;
            }
            if (!encodeStoredText(*text, compress, cell.bytes))
                return "text starting with U+FEFF that cannot be stored compressed would read "
                       "back wrongly";
            // Checked after encoding, because compression can bring the bytes under the limit.
            if (cell.bytes.size() > layout::kLongValueLengthMask)
                return "the memo is longer than Jet's limit of 1 GB";
            return std::nullopt;
        }
        case layout::kTypeBinary:
        case layout::kTypeOle: {
            const auto* data = std::get_if<std::vector<std::uint8_t>>(&value);
            if (data == nullptr) return wrongType();
            if (column.type == layout::kTypeBinary && data->size() > column.length)
                return std::to_string(data->size()) + " bytes is longer than the column's " +
                       std::to_string(column.length);
            if (data->size() > layout::kLongValueLengthMask)
                return "the value is longer than Jet's limit of 1 GB";
            cell.bytes = *data;
            return std::nullopt;
        }
        default:
            return "columns of type " + columnTypeName(column.type) + " cannot be written";
    }
}

std::size_t rowImageSize(const std::vector<ColumnDefinition>& columns,
                         const std::vector<EncodedCell>& cells, const RowShape& shape) {
    // The count, fixed area and null mask are always there; the offset table holds one entry per
    // variable column plus the end offset and the count, hence variableCount + 2.
    std::size_t size = kColumnCountSize + shape.fixedAreaSize + nullMaskSize(shape.columnCount);
    if (shape.variableCount > 0) size += kOffsetSize * (shape.variableCount + 2);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const EncodedCell& cell = cells[i];
        // Fixed values, booleans included, are already counted in fixedAreaSize, and a null takes
        // no variable bytes.
        if (!cell.present || !isVariable(columns[i])) continue;
        // A long value not marked asStored takes a descriptor, followed by its bytes only when
        // inline; a cell marked asStored contributes its bytes as they are.
        if (columns[i].isLongValue() && !cell.asStored)
            size +=
                layout::kLongValueDescriptorSize + (cell.inlineLongValue ? cell.bytes.size() : 0);
        else
            size += cell.bytes.size();
    }
    return size;
}

std::size_t placeLongValues(const std::vector<ColumnDefinition>& columns,
                            std::vector<EncodedCell>& cells, const RowShape& shape) {
    std::vector<EncodedCell*> fresh;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EncodedCell& cell = cells[i];
        if (!columns[i].isLongValue() || !cell.present || cell.asStored) continue;
        // Each long value starts inline if it is small enough; cells marked asStored are left out.
        cell.inlineLongValue = cell.bytes.size() <= layout::kLongValueMaxInline;
        fresh.push_back(&cell);
    }
    std::size_t size = rowImageSize(columns, cells, shape);
    // An empty value stays inline: it takes no more than its descriptor either way.
    while (size > layout::kMaxRowSize) {
        EncodedCell* largest = nullptr;
        for (EncodedCell* cell : fresh)
            if (cell->inlineLongValue && !cell->bytes.empty() &&
                (largest == nullptr || cell->bytes.size() > largest->bytes.size()))
                largest = cell;
        if (largest == nullptr) break;
        largest->inlineLongValue = false;
        // Only the inline bytes go; the descriptor stays in the row.
        size -= largest->bytes.size();
    }
    return size;
}

bool encodeRowImage(const std::vector<ColumnDefinition>& columns,
                    const std::vector<EncodedCell>& cells, const RowShape& shape,
                    std::vector<std::uint8_t>& out, std::size_t padTo) {
    const std::size_t size = rowImageSize(columns, cells, shape);
    // padTo asks for a row at least that long; the extra zeros go between the variable data and
    // the offset table.
    const std::size_t total = std::max(size, padTo);
    out.assign(total, 0);
    ByteWriter writer(out);
    writer.u16(static_cast<std::uint16_t>(shape.columnCount));

    // Variable data goes in variable-index order: a reader needs the offsets to rise with it.
    std::vector<std::size_t> variables;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnDefinition& column = columns[i];
        if (!isVariable(column)) {
            if (cells[i].present && column.type != layout::kTypeBoolean)
                writer.bytesAt(kColumnCountSize + column.fixedOffset, cells[i].bytes);
            continue;
        }
        // A variable index beyond the shape means the columns and the shape disagree, and no row
        // is produced.
        if (column.variableIndex >= shape.variableCount) return false;
        variables.push_back(i);
    }
    std::sort(variables.begin(), variables.end(), [&](std::size_t a, std::size_t b) {
        return columns[a].variableIndex < columns[b].variableIndex;
    });

    // offsets[k] is where variable column k starts; a slot with no live column (a deleted
    // column) or a null value has no bytes and starts where the next one does.
    std::vector<std::uint16_t> offsets(shape.variableCount + 1, 0);
    std::vector<bool> assigned(shape.variableCount + 1, false);
    // bytesAt did not move the position, so the position has to skip past the whole fixed area
    // before the variable data.
    writer.seek(kColumnCountSize + shape.fixedAreaSize);
    for (const std::size_t i : variables) {
        const ColumnDefinition& column = columns[i];
        const EncodedCell& cell = cells[i];
        // A null variable value still records its start, so its offset equals the next column's
        // and its length is zero.
        offsets[column.variableIndex] = static_cast<std::uint16_t>(writer.position());
        assigned[column.variableIndex] = true;
        if (!cell.present) continue;
        if (column.isLongValue() && !cell.asStored) {
            writer.bytes(cell.descriptor);
            if (cell.inlineLongValue) writer.bytes(cell.bytes);
        } else {
            writer.bytes(cell.bytes);
        }
    }
    const std::size_t dataEnd = writer.position();
    const std::size_t padding = total - size;
    if (shape.variableCount > 0) {
        offsets[shape.variableCount] = static_cast<std::uint16_t>(dataEnd);
        assigned[shape.variableCount] = true;
        for (std::size_t k = shape.variableCount; k-- > 0;)
            if (!assigned[k]) offsets[k] = offsets[k + 1];
        // Padding goes before the table, so the offsets, the count and the null mask stay together
        // at the end of the row.
        writer.zeros(padding);
        writer.u16(offsets[shape.variableCount]);  // end of the variable data
        // The offsets run from slot variableCount - 1 down to slot 0, and the count follows them,
        // just before the null mask.
        for (std::size_t k = shape.variableCount; k-- > 0;) writer.u16(offsets[k]);
        writer.u16(static_cast<std::uint16_t>(shape.variableCount));
    } else {
        writer.zeros(padding);
    }
    const std::size_t maskStart = writer.position();
    writer.zeros(nullMaskSize(shape.columnCount));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!cells[i].present) continue;
        const std::size_t bit = columns[i].number;
        if (bit >= shape.columnCount) return false;
        // Bit n of the mask is column number n: number 10 sets bit 2 of the mask's second byte.
        out[maskStart + bit / 8] =
            static_cast<std::uint8_t>(out[maskStart + bit / 8] | (1u << (bit % 8)));
    }
    // A wrong size estimate shows up here: any failed write, or a final position short of total,
    // rejects the row.
    return writer.ok() && writer.position() == total;
}

}  // namespace jet::build
