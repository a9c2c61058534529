/*
 * Turns column type codes and Values into display text, and converts between UTF-16 and UTF-8.
 * toDisplayText dispatches on the value's alternative to one formatter per kind: floats as
 * shortest round-trip text, dates from Jet's day count through a civil calendar conversion,
 * currency and decimal from scaled integers, GUIDs in braced form and binary data as uppercase
 * hex. The UTF converters put U+FFFD in place of anything they cannot encode or decode instead of
 * failing.
 */
#include "jet/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace jet {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHex(std::string& out, std::uint8_t byte) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

template <typename Float>
std::string shortestText(Float value) {
    // Spelled out so they read NaN, Infinity or -Infinity rather than the lowercase forms to_chars
    // would give.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char text[64];
    // With no format or precision, to_chars writes the shortest text that reads back as the same
    // value of this type, so 0.1f prints as 0.1 and not its double expansion.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    // Shifts the count so that day 0 falls on a 1 March; each shifted year then ends with February
    // and its leap day, which keeps the month arithmetic below regular.
    days += 719468;
    // An era is 400 Gregorian years, exactly 146097 days; subtracting 146096 before dividing
    // rounds negative counts down, so dayOfEra stays in 0..146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days of every 4th, 100th and 400th year before dividing by 365, giving a
    // year of the era in 0..399.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March take 153 days; dayOfYear 0 gives monthIndex 0 (1 March) and dayOfYear
    // 306 gives monthIndex 10, which with day 306 - 306 + 1 is 1 January.
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the next civil year, since the shifted year began in March.
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// Jet dates count days from 1899-12-30; before that day the whole part is negative while the
// fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00).
std::string dateText(double days) {
    // Beyond about 27,000 years either way the value is not a date anyone stored.
    if (!std::isfinite(days) || std::fabs(days) > 1.0e7) return shortestText(days);
    // Example: 2.75 gives whole 2 and 64800 seconds, so 1900-01-01 18:00:00. The fraction is taken
    // unsigned because before the epoch it still counts forward from midnight.
    double whole = std::trunc(days);
    double fraction = std::fabs(days - whole);
    auto seconds = static_cast<std::int64_t>(std::llround(fraction * 86400.0));
    auto dayNumber = static_cast<std::int64_t>(whole);
    // Rounding to the second can reach a full day: 0.99999999 gives 86400 seconds, which becomes
    // 00:00:00 of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        dayNumber += 1;
    }
    constexpr std::int64_t kJetEpochFromUnix = -25569;  // 1899-12-30
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // The day number counts from the Jet epoch; adding the offset makes it count from 1970-01-01,
    // as civilFromDays expects.
    civilFromDays(dayNumber + kJetEpochFromUnix, year, month, day);
    char text[64];
    // Years are padded to four characters, so year 5 prints as 0005.
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld",
                  static_cast<long long>(year), month, day, static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string currencyText(Currency value) {
    // The amount is held in ten-thousandths: -12345 prints as -1.2345 and 15000 as 1.5, with
    // trailing zeros dropped and no point at all for a whole amount.
    const bool negative = value.tenThousandths < 0;
    // Work unsigned so the most negative value does not overflow.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.tenThousandths)
                                       : static_cast<std::uint64_t>(value.tenThousandths);
    std::string out = negative ? "-" : "";
    out += std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char digits[8];
        // %04u keeps the leading zeros of the fraction: 500 ten-thousandths prints 0500, which is
        // trimmed to .05.
        std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
        std::string text = digits;
        while (text.back() == '0') text.pop_back();
        out += "." + text;
    }
    return out;
}

std::string decimalText(const Decimal& value) {
    // Word 3 is the most significant and is shifted in first, building a magnitude of up to 128
    // bits.
    unsigned __int128 magnitude = 0;
    for (int word = 3; word >= 0; --word)
        magnitude = (magnitude << 32) | value.magnitude[static_cast<std::size_t>(word)];
    std::string digits;
    // Digits least significant first, with the point and leading zeros as the scale needs.
    const std::size_t scale = value.scale;
    std::string reversed;
    bool zero = true;
    // The loop runs at least scale + 1 times so a value below one gets its leading 0: magnitude 5
    // with scale 2 builds "50.0" reversed, which prints 0.05.
    for (std::size_t position = 0; magnitude != 0 || position <= scale; ++position) {
        if (position == scale && scale > 0) reversed += '.';
        const int digit = static_cast<int>(magnitude % 10);
        zero = zero && digit == 0;
        reversed += static_cast<char>('0' + digit);
        magnitude /= 10;
    }
    // A negative zero prints without its sign, since every digit produced was 0.
    if (value.negative && !zero) reversed += '-';
    return std::string(reversed.rbegin(), reversed.rend());
}

std::string guidText(const Guid& guid) {
    // The first three groups are little-endian numbers; the last eight bytes print as stored.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string out = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        appendHex(out, guid.bytes[static_cast<std::size_t>(kOrder[i])]);
    }
    out += '}';
    return out;
}

}  // namespace

// A code that matches no case falls out of the switch and prints as "type 0x" with two uppercase
// hex digits, so any code still gets a name.
std::string columnTypeName(std::uint8_t code) {
    switch (static_cast<ColumnType>(code)) {
        case ColumnType::boolean:
            return "boolean";
        case ColumnType::byte:
            return "byte";
        case ColumnType::integer:
            return "integer";
        case ColumnType::longInteger:
            return "long";
        case ColumnType::currency:
            return "currency";
        case ColumnType::single:
            return "single";
        case ColumnType::doubleFloat:
            return "double";
        case ColumnType::dateTime:
            return "datetime";
        case ColumnType::binary:
            return "binary";
        case ColumnType::text:
            return "text";
        case ColumnType::ole:
            return "ole";
        case ColumnType::memo:
            return "memo";
        case ColumnType::guid:
            return "guid";
        case ColumnType::decimal:
            return "decimal";
    }
    char text[16];
    std::snprintf(text, sizeof text, "type 0x%02X", code);
    return text;
}

// Null prints as the empty string, text is converted to UTF-8, and binary data prints as two
// uppercase hex digits per byte with no separator.
std::string toDisplayText(const Value& value) {
    struct Visitor {
        std::string operator()(const Null&) const { return {}; }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(Currency v) const { return currencyText(v); }
        std::string operator()(float v) const { return shortestText(v); }
        std::string operator()(double v) const { return shortestText(v); }
        std::string operator()(DateTime v) const { return dateText(v.days); }
        std::string operator()(const Guid& v) const { return guidText(v); }
        std::string operator()(const Decimal& v) const { return decimalText(v); }
        std::string operator()(const std::u16string& v) const { return toUtf8(v); }
        std::string operator()(const std::vector<std::uint8_t>& v) const {
            std::string out(v.size() * 2, '0');
            for (std::size_t i = 0; i < v.size(); ++i) {
                out[2 * i] = kHexDigits[v[i] >> 4];
                out[2 * i + 1] = kHexDigits[v[i] & 0xF];
            }
            return out;
        }
    };
    return std::visit(Visitor{}, value);
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, written as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // an unpaired surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t c = 0xFFFD;
        std::size_t length = 1;
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F, length = 2, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F, length = 3, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07, length = 4, minimum = 0x10000;
        } else {
            length = 0;  // a stray continuation byte or an invalid lead
        }
        // A sequence cut off by the end of the text is invalid as a whole.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and encoded surrogates: C0 80 decodes to 0,
        // below the two-byte minimum of 0x80, so it is invalid.
        if (length > 1 && valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        // Only the lead byte is consumed on error, so each continuation byte after it is then seen
        // as stray and yields its own U+FFFD: C0 80 becomes two replacement characters.
        if (!valid) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Code points above the BMP become a surrogate pair: 0x1F600 gives D83D DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

}  // namespace jet
