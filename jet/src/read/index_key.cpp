/*
 * Builds the byte string Jet stores as an index key for one row, so that comparing keys bytewise
 * gives the index's order. encode walks the index's key columns in order and writes a flag byte
 * for each. appendValue then appends the value's bytes by column type, and encode inverts those
 * bytes for a descending column. Text goes through appendText, which looks up each character with
 * codeFor and lays out weights, accent codes and the places of characters that sort as if absent;
 * textCharacterSupported runs the same lookup.
 */
#include "read/index_key.h"

#include <array>
#include <bit>
#include <cstring>

#include "format/layout.h"

namespace jet::index_key {

namespace {

// Flag bytes that open each key column, for a value or a null in each direction. The descending
// ones are the bitwise inverse of the ascending ones, so a null sorts first in an ascending column
// (0x00 < 0x7F) and last in a descending one (0xFF > 0x80).
constexpr std::uint8_t kAscendingValue = 0x7F;
constexpr std::uint8_t kDescendingValue = 0x80;
constexpr std::uint8_t kAscendingNull = 0x00;
constexpr std::uint8_t kDescendingNull = 0xFF;
// kTextEnd separates the weights from the accents and, repeated, opens the run of ignored
// characters; kKeyEnd closes the text.
constexpr std::uint8_t kTextEnd = 0x01;
constexpr std::uint8_t kKeyEnd = 0x00;
constexpr std::uint8_t kNoAccent = 0x02;
// Parts of the 4-byte entry for a character that sorts as if absent: the place kIgnoredPlace |
// (kIgnoredFirst + kIgnoredStep × the weighted characters before it), then kIgnoredMark, then the
// character's code.
constexpr std::uint8_t kIgnoredMark = 0x06;
constexpr std::uint16_t kIgnoredPlace = 0x8000;
constexpr std::uint16_t kIgnoredFirst = 7;
constexpr std::uint16_t kIgnoredStep = 4;

// The weights of one character: one or two sort bytes and an accent code, or, for a character
// that sorts as if absent, a code recorded with its place.
struct CharacterCode {
    std::uint8_t weight[2] = {0, 0};
    std::uint8_t weightLength = 0;  // 0: sorts as if absent
    std::uint8_t accent = kNoAccent;
    std::uint8_t ignoredCode = 0;
};

// The weights as Access wrote them for U+0009 to U+00FF under the General sort order (each
// letter's lower and upper case share their weight).
constexpr std::array<std::uint8_t, 0x5F> kPrintableWeights = {
    // U+0020-U+002F: space ! " # $ % & ' ( ) * + , - . /  (' and - sort as if absent)
    0x07, 0x09, 0x0A, 0x0C, 0x0E, 0x10, 0x12, 0x00, 0x14, 0x16, 0x18, 0x2C, 0x1A, 0x00, 0x1C, 0x1E,
    // 0-9
    0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x40, 0x42, 0x44, 0x46, 0x48,
    // : ; < = > ? @
    0x20, 0x22, 0x2E, 0x30, 0x32, 0x24, 0x26,
    // A-Z
    0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66,
    0x68, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78,
    // [ \ ]  (^ _ ` take two bytes, below)
    0x27, 0x29, 0x2A, 0x00, 0x00, 0x00,
    // a-z
    0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66,
    0x68, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78,
    // { | } ~ take two bytes
    0x00, 0x00, 0x00, 0x00};

// A character listed by code point with its own weights; second is 0 when the character has a
// single weight byte.
struct Wide {
    char16_t character;
    std::uint8_t first;
    std::uint8_t second;
    std::uint8_t accent;
};

// Characters of U+005E-U+00FF with two weight bytes, or one weight and an accent.
constexpr Wide kWide[] = {
    {u'^', 0x2B, 0x02, kNoAccent},      {u'_', 0x2B, 0x03, kNoAccent},
    {u'`', 0x2B, 0x07, kNoAccent},      {u'{', 0x2B, 0x09, kNoAccent},
    {u'|', 0x2B, 0x0B, kNoAccent},      {u'}', 0x2B, 0x0D, kNoAccent},
    {u'~', 0x2B, 0x0F, kNoAccent},      {u'\u00A0', 0x08, 0x02, kNoAccent},
    {u'\u00A1', 0x2B, 0x10, kNoAccent}, {u'\u00A2', 0x34, 0xA6, kNoAccent},
    {u'\u00A3', 0x34, 0xA7, kNoAccent}, {u'\u00A4', 0x34, 0xA8, kNoAccent},
    {u'\u00A5', 0x34, 0xA9, kNoAccent}, {u'\u00A6', 0x2B, 0x11, kNoAccent},
    {u'\u00A7', 0x34, 0xAA, kNoAccent}, {u'\u00A8', 0x2B, 0x12, kNoAccent},
    {u'\u00A9', 0x34, 0xAB, kNoAccent}, {u'\u00AA', 0x4A, 0x00, 0x03},
    {u'\u00AB', 0x33, 0x05, kNoAccent}, {u'\u00AC', 0x34, 0xAC, kNoAccent},
    {u'\u00AE', 0x34, 0xAD, kNoAccent}, {u'\u00AF', 0x2B, 0x13, kNoAccent},
    {u'\u00B0', 0x34, 0xAE, kNoAccent}, {u'\u00B1', 0x33, 0x04, kNoAccent},
    {u'\u00B2', 0x3A, 0x00, kNoAccent}, {u'\u00B3', 0x3C, 0x00, kNoAccent},
    {u'\u00B4', 0x2B, 0x14, kNoAccent}, {u'\u00B5', 0x34, 0xAF, kNoAccent},
    {u'\u00B6', 0x34, 0xB0, kNoAccent}, {u'\u00B7', 0x34, 0xB1, kNoAccent},
    {u'\u00B8', 0x2B, 0x15, kNoAccent}, {u'\u00B9', 0x38, 0x00, kNoAccent},
    {u'\u00BA', 0x64, 0x00, 0x03},      {u'\u00BB', 0x33, 0x07, kNoAccent},
    {u'\u00BC', 0x37, 0x12, kNoAccent}, {u'\u00BD', 0x37, 0x16, kNoAccent},
    {u'\u00BE', 0x37, 0x1A, kNoAccent}, {u'\u00BF', 0x2B, 0x16, kNoAccent},
    {u'\u00D7', 0x33, 0x09, kNoAccent}, {u'\u00F7', 0x33, 0x0A, kNoAccent},
};

// U+00C0-U+00DF (and, 0x20 higher, their lower case, which share the weights): base letter
// weights (two for Æ, Þ and ß) and accent codes. × and ÷ are in kWide.
struct Latin {
    std::uint8_t first;
    std::uint8_t second;
    std::uint8_t accent;
};
constexpr std::array<Latin, 0x20> kLatinLetters = {{
    {0x4A, 0, 0x0F}, {0x4A, 0, 0x0E}, {0x4A, 0, 0x12},         {0x4A, 0, 0x19},  // À Á Â Ã
    {0x4A, 0, 0x13}, {0x4A, 0, 0x1A}, {0x4A, 0x51, kNoAccent}, {0x4D, 0, 0x1C},  // Ä Å Æ Ç
    {0x51, 0, 0x0F}, {0x51, 0, 0x0E}, {0x51, 0, 0x12},         {0x51, 0, 0x13},  // È É Ê Ë
    {0x59, 0, 0x0F}, {0x59, 0, 0x0E}, {0x59, 0, 0x12},         {0x59, 0, 0x13},  // Ì Í Î Ï
    {0x4F, 0, 0x68}, {0x62, 0, 0x19}, {0x64, 0, 0x0F},         {0x64, 0, 0x0E},  // Ð Ñ Ò Ó
    {0x64, 0, 0x12}, {0x64, 0, 0x19}, {0x64, 0, 0x13},         {0, 0, 0},        // Ô Õ Ö (×)
    {0x64, 0, 0x21}, {0x6F, 0, 0x0F}, {0x6F, 0, 0x0E},         {0x6F, 0, 0x12},  // Ø Ù Ú Û
    {0x6F, 0, 0x13}, {0x76, 0, 0x0E}, {0x6D, 0x57, kNoAccent}, {0x6B, 0x6B, kNoAccent},  // Ü Ý Þ ß
}};

// Fills `code` for `c` and returns whether it is known. The checks run in this order: NUL, the
// characters that sort as if absent, U+0009-U+000D, the kWide list, printable ASCII, then
// U+00C0-U+00FF; NUL and anything above U+00FF get false. Because kWide is searched first, its
// entries take precedence over the zero slots in kPrintableWeights and kLatinLetters.
bool codeFor(char16_t c, CharacterCode& code) {
    // The reset leaves weightLength at 0 and the accent at its default for the characters that
    // return early as ignored.
    code = {};
    if (c == 0) return false;
    // Characters that sort as if absent: control characters, apostrophe, hyphen, soft hyphen.
    if (c <= 0x08) return code.ignoredCode = static_cast<std::uint8_t>(0x03 + (c - 0x01)), true;
    if (c >= 0x0E && c <= 0x1F)
        return code.ignoredCode = static_cast<std::uint8_t>(0x0B + (c - 0x0E)), true;
    if (c >= 0x7F && c <= 0x9F)
        return code.ignoredCode = static_cast<std::uint8_t>(0x1D + (c - 0x7F)), true;
    if (c == u'\'') return code.ignoredCode = 0x80, true;
    if (c == u'-') return code.ignoredCode = 0x82, true;
    if (c == u'\u00AD') return code.ignoredCode = 0x83, true;
    // Each of these gets the lead weight 0x08, and a second byte from 0x03 for U+0009 up to 0x07
    // for U+000D.
    if (c >= 0x09 && c <= 0x0D) {
        code.weight[0] = 0x08;
        code.weight[1] = static_cast<std::uint8_t>(0x03 + (c - 0x09));
        code.weightLength = 2;
        return true;
    }
    for (const Wide& wide : kWide) {
        if (wide.character != c) continue;
        code.weight[0] = wide.first;
        code.weight[1] = wide.second;
        code.weightLength = wide.second == 0 ? 1 : 2;
        code.accent = wide.accent;
        return true;
    }
    if (c >= 0x20 && c <= 0x7E) {
        code.weight[0] = kPrintableWeights[c - 0x20];
        code.weightLength = 1;
        return code.weight[0] != 0;
    }
    if (c >= 0xC0 && c <= 0xFF) {
        // The & 0x1F folds lower case onto upper case: é (U+00E9) reads row 9, the same row as É,
        // and gets weight 0x51 with accent 0x0E.
        const Latin& latin = kLatinLetters[(c - 0xC0) & 0x1F];
        if (latin.first == 0) return false;
        code.weight[0] = latin.first;
        code.weight[1] = latin.second;
        code.weightLength = latin.second == 0 ? 1 : 2;
        code.accent = latin.accent;
        // ÿ is y with a diaeresis; Ý/ý carry an acute.
        if (c == u'\u00FF') code = {{0x76, 0}, 1, 0x13, 0};
        return true;
    }
    return false;
}

// Formats a code unit as "U+" and four upper-case hex digits, such as U+00E9, for error messages.
std::string hexCode(char16_t c) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "U+";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
    return out;
}

// Writes the low `bytes` bytes of `bits`, most significant first; any higher bits are dropped.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t bits, std::size_t bytes) {
    for (std::size_t i = bytes; i-- > 0;) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Flipping the field's top bit makes two's complement sort as unsigned bytes. For 2 bytes, -1
// gives 7F FF, 0 gives 80 00 and 1 gives 80 01.
void appendSigned(std::vector<std::uint8_t>& out, std::int64_t value, std::size_t bytes) {
    const std::uint64_t bits =
        static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << (8 * bytes - 1));
    appendBigEndian(out, bits, bytes);
}

// A positive value gets its sign bit set, which lifts it above every negative value; a negative
// value has every bit inverted, so a larger magnitude sorts lower. With 4 bytes, 1.0f (0x3F800000)
// becomes BF 80 00 00 and -1.0f (0xBF800000) becomes 40 7F FF FF.
void appendFloating(std::vector<std::uint8_t>& out, std::uint64_t bits, std::size_t bytes) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * bytes - 1);
    // The 8-byte case is spelled out because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t mask = bytes == 8 ? ~std::uint64_t{0} : (sign << 1) - 1;
    bits = (bits & sign) != 0 ? (~bits & mask) : (bits | sign);
    appendBigEndian(out, bits, bytes);
}

}  // namespace

bool textCharacterSupported(char16_t character) {
    CharacterCode code;
    return codeFor(character, code);
}

namespace {

// Weights go straight to `out`, while accents and ignored-character entries are gathered and
// appended after kTextEnd. Worked example: "a-b" gives 4A 4C, then 01, then no accents (both are
// kNoAccent and trimmed), then 01 01 01, then 80 0B 06 82 for the hyphen that follows one weighted
// character, then 00.
Status appendText(std::vector<std::uint8_t>& out, std::u16string_view text,
                  const ColumnDefinition& column) {
    std::vector<std::uint8_t> accents;
    std::vector<std::uint8_t> ignored;
    std::uint16_t counted = 0;
    for (const char16_t c : text) {
        CharacterCode code;
        // The whole encode fails on the first unknown character, with a message naming the column
        // and the code point.
        if (!codeFor(c, code))
            return {StatusCode::unsupported,
                    "column \"" + toUtf8(column.name) + "\" is in an index and its text holds " +
                        hexCode(c) +
                        ", a character whose place in Access's sort order this program does not "
                        "know; it can index letters, digits and signs of U+0001 to U+00FF only"};
        if (code.weightLength == 0) {
            // counted is the number of weighted characters before this one, so the place records
            // where this character sat among them.
            const std::uint16_t place = static_cast<std::uint16_t>(
                kIgnoredPlace | (kIgnoredFirst + kIgnoredStep * counted));
            ignored.push_back(static_cast<std::uint8_t>(place >> 8));
            ignored.push_back(static_cast<std::uint8_t>(place));
            ignored.push_back(kIgnoredMark);
            ignored.push_back(code.ignoredCode);
            continue;
        }
        out.insert(out.end(), code.weight, code.weight + code.weightLength);
        accents.push_back(code.accent);
        ++counted;
    }
    while (!accents.empty() && accents.back() == kNoAccent) accents.pop_back();
    out.push_back(kTextEnd);
    out.insert(out.end(), accents.begin(), accents.end());
    if (!ignored.empty()) {
        out.insert(out.end(), {kTextEnd, kTextEnd, kTextEnd});
        out.insert(out.end(), ignored.begin(), ignored.end());
    }
    out.push_back(kKeyEnd);
    return {};
}

// Appends the bytes of one non-null value by column type; encode has already written the flag
// byte.
Status appendValue(std::vector<std::uint8_t>& out, const ColumnDefinition& column,
                   const Value& value) {
    const auto wrongType = [&] {
        return Status{StatusCode::invalidArgument, "column \"" + toUtf8(column.name) +
                                                       "\": a value of the wrong type for its " +
                                                       columnTypeName(column.type) + " index key"};
    };
    switch (column.type) {
        case layout::kTypeByte: {
            const auto* v = std::get_if<std::int64_t>(&value);
            if (v == nullptr) return wrongType();
            // A Byte column is written as one unsigned byte, with no sign flip.
            appendBigEndian(out, static_cast<std::uint64_t>(*v), 1);
            return {};
        }
        case layout::kTypeInteger:
        case layout::kTypeLong: {
            const auto* v = std::get_if<std::int64_t>(&value);
            if (v == nullptr) return wrongType();
            appendSigned(out, *v, column.type == layout::kTypeInteger ? 2 : 4);
            return {};
        }
        case layout::kTypeCurrency: {
            const auto* v = std::get_if<Currency>(&value);
            if (v == nullptr) return wrongType();
            // Currency is its count of ten-thousandths, written as a signed 8-byte field.
            appendSigned(out, v->tenThousandths, 8);
            return {};
        }
        case layout::kTypeSingle: {
            const auto* v = std::get_if<float>(&value);
            if (v == nullptr) return wrongType();
            appendFloating(out, std::bit_cast<std::uint32_t>(*v), 4);
            return {};
        }
        case layout::kTypeDouble:
        case layout::kTypeDateTime: {
            // A double or date/time column takes either a double or a DateTime; for a DateTime,
            // its days field is the double that gets encoded.
            double d = 0;
            if (const auto* v = std::get_if<double>(&value))
                d = *v;
            else if (const auto* t = std::get_if<DateTime>(&value))
                d = t->days;
            else
                return wrongType();
            appendFloating(out, std::bit_cast<std::uint64_t>(d), 8);
            return {};
        }
        case layout::kTypeGuid: {
            const auto* v = std::get_if<Guid>(&value);
            if (v == nullptr) return wrongType();
            // The GUID in the order it is written ({00112233-4455-...}: the first three fields
            // big-endian), in runs of 8 bytes, each followed by 0x09 when more follow, else by
            // its length.
            const auto& b = v->bytes;
            // The first 4 bytes are reversed, then two pairs are reversed, and the last 8 bytes
            // stay as stored.
            const std::uint8_t ordered[16] = {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                                              b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
            out.insert(out.end(), ordered, ordered + 8);
            out.push_back(0x09);
            out.insert(out.end(), ordered + 8, ordered + 16);
            out.push_back(0x08);
            return {};
        }
        case layout::kTypeDecimal: {
            const auto* v = std::get_if<Decimal>(&value);
            if (v == nullptr) return wrongType();
            // A sign byte (0xFF positive, 0x00 negative), then the unscaled magnitude in 16 bytes
            // big-endian, every bit flipped for a negative value.
            const std::uint8_t flip = v->negative ? 0xFF : 0x00;
            out.push_back(v->negative ? 0x00 : 0xFF);
            for (std::size_t word = 4; word-- > 0;)
                for (int shift = 24; shift >= 0; shift -= 8)
                    out.push_back(static_cast<std::uint8_t>((v->magnitude[word] >> shift) ^ flip));
            return {};
        }
        case layout::kTypeText: {
            const auto* v = std::get_if<std::u16string>(&value);
            if (v == nullptr) return wrongType();
            return appendText(out, *v, column);
        }
        default:
            return {
                StatusCode::unsupported,
                "column \"" + toUtf8(column.name) + "\" (" + columnTypeName(column.type) +
                    ") is in an index, and this program cannot compute index keys of that type"};
    }
}

}  // namespace

// Precondition: `values` holds an entry at every column position the index keys name, and each of
// those positions is valid in table.columns. The first error from any column stops the encoding.
Result<std::vector<std::uint8_t>> encode(const TableDefinition& table, const TableIndex& index,
                                         const std::vector<Value>& values) {
    std::vector<std::uint8_t> key;
    for (const IndexKeyColumn& keyColumn : index.keys) {
        const ColumnDefinition& column = table.columns[keyColumn.column];
        const Value& value = values[keyColumn.column];
        // Booleans are handled before the null check, so a Value holding no bool, null included,
        // encodes as false.
        if (column.type == layout::kTypeBoolean) {
            // Never null: the flag of a value, then 0x00 for true and 0xFF for false.
            const auto* v = std::get_if<bool>(&value);
            const std::uint8_t truth = v != nullptr && *v ? 0x00 : 0xFF;
            // The truth byte is inverted here because the continue skips the inversion loop below.
            key.push_back(keyColumn.ascending ? kAscendingValue : kDescendingValue);
            key.push_back(keyColumn.ascending ? truth : static_cast<std::uint8_t>(~truth));
            continue;
        }
        if (isNull(value)) {
            key.push_back(keyColumn.ascending ? kAscendingNull : kDescendingNull);
            continue;
        }
        key.push_back(keyColumn.ascending ? kAscendingValue : kDescendingValue);
        // start marks the first value byte, so the inversion below leaves the flag byte as
        // written.
        const std::size_t start = key.size();
        JET_TRY(appendValue(key, column, value));
        if (!keyColumn.ascending) {
            for (std::size_t i = start; i < key.size(); ++i)
                key[i] = static_cast<std::uint8_t>(~key[i]);
            // A descending text ends with one more byte.
            if (column.type == layout::kTypeText) key.push_back(kKeyEnd);
        }
    }
    return key;
}

}  // namespace jet::index_key
