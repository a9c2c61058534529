/*
 * Holds the text rules behind LIKE and ORDER BY. foldCase looks a BMP character up in a sorted
 * table of case-folding runs, and a per-page flag lets most characters skip the search.
 * compareText orders two texts in two passes. The first pass compares primary weights of the
 * folded characters that count, grouped as symbols, digits, Latin letters, other alphabets and the
 * Arabic script; on a tie, the second compares the folded characters themselves. appendFolded
 * writes the folded form LIKE matches against, from a 64K table of per-unit folds built on first
 * use.
 */
#include "collation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace jet::sql {

namespace {

// Unicode 14.0 simple case folding of the BMP as runs: every `stride`-th character from `first` to
// `last` folds to itself plus `delta` (stride 2 covers the alternating upper/lower pairs of
// Latin Extended, Cyrillic and others). Sorted by `first`; runs do not overlap.
struct CaseRun {
    char16_t first;
    char16_t last;
    std::int32_t delta;
    // foldCase takes the offset from `first` modulo this, so it must not be zero.
    std::uint8_t stride;
};

// foldCase needs the order by `first` for its binary search, and needs runs not to overlap so that
// the one run before the search point is the only candidate.
constexpr CaseRun kCaseRuns[] = {
    {0x0041, 0x005A, 32, 1},     {0x00B5, 0x00B5, 775, 1},    {0x00C0, 0x00D6, 32, 1},
    {0x00D8, 0x00DE, 32, 1},     {0x0100, 0x012E, 1, 2},      {0x0132, 0x0136, 1, 2},
    {0x0139, 0x0147, 1, 2},      {0x014A, 0x0176, 1, 2},      {0x0178, 0x0178, -121, 1},
    {0x0179, 0x017D, 1, 2},      {0x017F, 0x017F, -268, 1},   {0x0181, 0x0181, 210, 1},
    {0x0182, 0x0184, 1, 2},      {0x0186, 0x0186, 206, 1},    {0x0187, 0x0187, 1, 1},
    {0x0189, 0x018A, 205, 1},    {0x018B, 0x018B, 1, 1},      {0x018E, 0x018E, 79, 1},
    {0x018F, 0x018F, 202, 1},    {0x0190, 0x0190, 203, 1},    {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 205, 1},    {0x0194, 0x0194, 207, 1},    {0x0196, 0x0196, 211, 1},
    {0x0197, 0x0197, 209, 1},    {0x0198, 0x0198, 1, 1},      {0x019C, 0x019C, 211, 1},
    {0x019D, 0x019D, 213, 1},    {0x019F, 0x019F, 214, 1},    {0x01A0, 0x01A4, 1, 2},
    {0x01A6, 0x01A6, 218, 1},    {0x01A7, 0x01A7, 1, 1},      {0x01A9, 0x01A9, 218, 1},
    {0x01AC, 0x01AC, 1, 1},      {0x01AE, 0x01AE, 218, 1},    {0x01AF, 0x01AF, 1, 1},
    {0x01B1, 0x01B2, 217, 1},    {0x01B3, 0x01B5, 1, 2},      {0x01B7, 0x01B7, 219, 1},
    {0x01B8, 0x01B8, 1, 1},      {0x01BC, 0x01BC, 1, 1},      {0x01C4, 0x01C4, 2, 1},
    {0x01C5, 0x01C5, 1, 1},      {0x01C7, 0x01C7, 2, 1},      {0x01C8, 0x01C8, 1, 1},
    {0x01CA, 0x01CA, 2, 1},      {0x01CB, 0x01DB, 1, 2},      {0x01DE, 0x01EE, 1, 2},
    {0x01F1, 0x01F1, 2, 1},      {0x01F2, 0x01F4, 1, 2},      {0x01F6, 0x01F6, -97, 1},
    {0x01F7, 0x01F7, -56, 1},    {0x01F8, 0x021E, 1, 2},      {0x0220, 0x0220, -130, 1},
    {0x0222, 0x0232, 1, 2},      {0x023A, 0x023A, 10795, 1},  {0x023B, 0x023B, 1, 1},
    {0x023D, 0x023D, -163, 1},   {0x023E, 0x023E, 10792, 1},  {0x0241, 0x0241, 1, 1},
    {0x0243, 0x0243, -195, 1},   {0x0244, 0x0244, 69, 1},     {0x0245, 0x0245, 71, 1},
    {0x0246, 0x024E, 1, 2},      {0x0345, 0x0345, 116, 1},    {0x0370, 0x0372, 1, 2},
    {0x0376, 0x0376, 1, 1},      {0x037F, 0x037F, 116, 1},    {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1},     {0x038C, 0x038C, 64, 1},     {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1},     {0x03A3, 0x03AB, 32, 1},     {0x03C2, 0x03C2, 1, 1},
    {0x03CF, 0x03CF, 8, 1},      {0x03D0, 0x03D0, -30, 1},    {0x03D1, 0x03D1, -25, 1},
    {0x03D5, 0x03D5, -15, 1},    {0x03D6, 0x03D6, -22, 1},    {0x03D8, 0x03EE, 1, 2},
    {0x03F0, 0x03F0, -54, 1},    {0x03F1, 0x03F1, -48, 1},    {0x03F4, 0x03F4, -60, 1},
    {0x03F5, 0x03F5, -64, 1},    {0x03F7, 0x03F7, 1, 1},      {0x03F9, 0x03F9, -7, 1},
    {0x03FA, 0x03FA, 1, 1},      {0x03FD, 0x03FF, -130, 1},   {0x0400, 0x040F, 80, 1},
    {0x0410, 0x042F, 32, 1},     {0x0460, 0x0480, 1, 2},      {0x048A, 0x04BE, 1, 2},
    {0x04C0, 0x04C0, 15, 1},     {0x04C1, 0x04CD, 1, 2},      {0x04D0, 0x052E, 1, 2},
    {0x0531, 0x0556, 48, 1},     {0x10A0, 0x10C5, 7264, 1},   {0x10C7, 0x10C7, 7264, 1},
    {0x10CD, 0x10CD, 7264, 1},   {0x13F8, 0x13FD, -8, 1},     {0x1C80, 0x1C80, -6222, 1},
    {0x1C81, 0x1C81, -6221, 1},  {0x1C82, 0x1C82, -6212, 1},  {0x1C83, 0x1C84, -6210, 1},
    {0x1C85, 0x1C85, -6211, 1},  {0x1C86, 0x1C86, -6204, 1},  {0x1C87, 0x1C87, -6180, 1},
    {0x1C88, 0x1C88, 35267, 1},  {0x1C90, 0x1CBA, -3008, 1},  {0x1CBD, 0x1CBF, -3008, 1},
    {0x1E00, 0x1E94, 1, 2},      {0x1E9B, 0x1E9B, -58, 1},    {0x1E9E, 0x1E9E, -7615, 1},
    {0x1EA0, 0x1EFE, 1, 2},      {0x1F08, 0x1F0F, -8, 1},     {0x1F18, 0x1F1D, -8, 1},
    {0x1F28, 0x1F2F, -8, 1},     {0x1F38, 0x1F3F, -8, 1},     {0x1F48, 0x1F4D, -8, 1},
    {0x1F59, 0x1F5F, -8, 2},     {0x1F68, 0x1F6F, -8, 1},     {0x1F88, 0x1F8F, -8, 1},
    {0x1F98, 0x1F9F, -8, 1},     {0x1FA8, 0x1FAF, -8, 1},     {0x1FB8, 0x1FB9, -8, 1},
    {0x1FBA, 0x1FBB, -74, 1},    {0x1FBC, 0x1FBC, -9, 1},     {0x1FBE, 0x1FBE, -7173, 1},
    {0x1FC8, 0x1FCB, -86, 1},    {0x1FCC, 0x1FCC, -9, 1},     {0x1FD8, 0x1FD9, -8, 1},
    {0x1FDA, 0x1FDB, -100, 1},   {0x1FE8, 0x1FE9, -8, 1},     {0x1FEA, 0x1FEB, -112, 1},
    {0x1FEC, 0x1FEC, -7, 1},     {0x1FF8, 0x1FF9, -128, 1},   {0x1FFA, 0x1FFB, -126, 1},
    {0x1FFC, 0x1FFC, -9, 1},     {0x2126, 0x2126, -7517, 1},  {0x212A, 0x212A, -8383, 1},
    {0x212B, 0x212B, -8262, 1},  {0x2132, 0x2132, 28, 1},     {0x2160, 0x216F, 16, 1},
    {0x2183, 0x2183, 1, 1},      {0x24B6, 0x24CF, 26, 1},     {0x2C00, 0x2C2F, 48, 1},
    {0x2C60, 0x2C60, 1, 1},      {0x2C62, 0x2C62, -10743, 1}, {0x2C63, 0x2C63, -3814, 1},
    {0x2C64, 0x2C64, -10727, 1}, {0x2C67, 0x2C6B, 1, 2},      {0x2C6D, 0x2C6D, -10780, 1},
    {0x2C6E, 0x2C6E, -10749, 1}, {0x2C6F, 0x2C6F, -10783, 1}, {0x2C70, 0x2C70, -10782, 1},
    {0x2C72, 0x2C72, 1, 1},      {0x2C75, 0x2C75, 1, 1},      {0x2C7E, 0x2C7F, -10815, 1},
    {0x2C80, 0x2CE2, 1, 2},      {0x2CEB, 0x2CED, 1, 2},      {0x2CF2, 0x2CF2, 1, 1},
    {0xA640, 0xA66C, 1, 2},      {0xA680, 0xA69A, 1, 2},      {0xA722, 0xA72E, 1, 2},
    {0xA732, 0xA76E, 1, 2},      {0xA779, 0xA77B, 1, 2},      {0xA77D, 0xA77D, -35332, 1},
    {0xA77E, 0xA786, 1, 2},      {0xA78B, 0xA78B, 1, 1},      {0xA78D, 0xA78D, -42280, 1},
    {0xA790, 0xA792, 1, 2},      {0xA796, 0xA7A8, 1, 2},      {0xA7AA, 0xA7AA, -42308, 1},
    {0xA7AB, 0xA7AB, -42319, 1}, {0xA7AC, 0xA7AC, -42315, 1}, {0xA7AD, 0xA7AD, -42305, 1},
    {0xA7AE, 0xA7AE, -42308, 1}, {0xA7B0, 0xA7B0, -42258, 1}, {0xA7B1, 0xA7B1, -42282, 1},
    {0xA7B2, 0xA7B2, -42261, 1}, {0xA7B3, 0xA7B3, 928, 1},    {0xA7B4, 0xA7C2, 1, 2},
    {0xA7C4, 0xA7C4, -48, 1},    {0xA7C5, 0xA7C5, -42307, 1}, {0xA7C6, 0xA7C6, -35384, 1},
    {0xA7C7, 0xA7C9, 1, 2},      {0xA7D0, 0xA7D0, 1, 1},      {0xA7D6, 0xA7D8, 1, 2},
    {0xA7F5, 0xA7F5, 1, 1},      {0xAB70, 0xABBF, -38864, 1}, {0xFF21, 0xFF3A, 32, 1},
};

// Which 256-character pages hold a run, so that most characters skip the search.
constexpr std::array<bool, 256> kPagesWithRuns = [] {
    std::array<bool, 256> pages{};
    for (const CaseRun& run : kCaseRuns) {
        // Every 256-character page a run touches is flagged; a run spanning two pages flags both.
        for (unsigned page = run.first >> 8; page <= (run.last >> 8); ++page) pages[page] = true;
    }
    return pages;
}();

}  // namespace

char32_t foldCase(char32_t c) {
    // The BMP test comes first: for c above 0xFFFF, c >> 8 would index past the 256 flags.
    if (c > 0xFFFF || !kPagesWithRuns[c >> 8]) return c;
    // upper_bound finds the first run starting after c, so the run before it is the last one
    // starting at or below c, the only one that can hold it.
    const auto run =
        std::upper_bound(std::begin(kCaseRuns), std::end(kCaseRuns), c,
                         [](char32_t value, const CaseRun& r) { return value < r.first; });
    // c lies below the first run's start.
    if (run == std::begin(kCaseRuns)) return c;
    const CaseRun& r = *std::prev(run);
    // In a run of stride 2 only every other character folds: in the run from 0x0100 to 0x012E with
    // delta 1, 0x0102 has offset 2 and becomes 0x0103, while 0x0103 has offset 3 and stays.
    if (c > r.last || (c - r.first) % r.stride != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + r.delta);
}

}  // namespace jet::sql

namespace jet::sql {

namespace {

// Primary weights: a group in the high bits, the place within it below.
constexpr std::uint32_t kSymbols = 1u << 24;
// The groups rise from symbols to digits, letters and the Arabic script; places within a group
// stay below 1 << 24, so the group alone decides between groups.
constexpr std::uint32_t kDigits = 2u << 24;
constexpr std::uint32_t kLetters = 3u << 24;
constexpr std::uint32_t kArabicScript = 4u << 24;

// Latin-1 letters by their base letter (lower case); 0 where the letter has none.
constexpr char kLatin1Base[64 + 1] =
    "aaaaaaaceeeeiiii"    // U+00C0..00CF
    "dnooooo\0ouuuuyts"   // U+00D0..00DF (× has no letter; þ after t, ß with s)
    "aaaaaaaceeeeiiii"    // U+00E0..00EF
    "dnooooo\0ouuuuyty";  // U+00F0..00FF

// The Persian alphabet, each letter with the forms that sort with it.
constexpr std::u16string_view kPersianOrder[] = {
    u"\u0621",                          // ء
    u"\u0627\u0622\u0623\u0625\u0671",  // ا آ أ إ ٱ
    u"\u0628",
    u"\u067E",
    u"\u062A",
    u"\u062B",
    u"\u062C",
    u"\u0686",
    u"\u062D",
    u"\u062E",
    u"\u062F",
    u"\u0630",
    u"\u0631",
    u"\u0632",
    u"\u0698",
    u"\u0633",
    u"\u0634",
    u"\u0635",
    u"\u0636",
    u"\u0637",
    u"\u0638",
    u"\u0639",
    u"\u063A",
    u"\u0641",
    u"\u0642",
    u"\u06A9",  // ک (ك folds to it)
    u"\u06AF",
    u"\u0644",
    u"\u0645",
    u"\u0646",
    u"\u0648\u0624",        // و ؤ
    u"\u0647\u0629\u06C0",  // ه ة ۀ
    u"\u06CC\u0626",        // ی ئ (ي and ى fold to ی)
};

bool isSymbolOutsideAscii(char32_t c) {
    // Below 0xC0 every character is a symbol except three that are weighed as letters;
    // primaryWeight handles ASCII before calling this.
    if (c < 0xC0) return c != 0xAA && c != 0xB5 && c != 0xBA;
    if (c == 0xD7 || c == 0xF7) return true;
    if (c >= 0x2000 && c <= 0x2BFF) return true;  // punctuation, arrows, symbols
    if (c == 0x060C || c == 0x061B || c == 0x061F || (c >= 0x066A && c <= 0x066D) || c == 0x06D4)
        return true;
    if (c >= 0x3000 && c <= 0x303F) return true;
    return c >= 0xFE00 && c <= 0xFE0F;
}

// The weight of a folded character that counts.
std::uint32_t primaryWeight(char32_t c) {
    // primaryWeight sees folded characters, so upper-case ASCII arrives in lower case and
    // Arabic-Indic and Persian digits as ASCII digits: '7' and its Arabic-Indic form both weigh
    // kDigits + 7.
    if (c >= U'0' && c <= U'9') return kDigits + (c - U'0');
    if (c < 0x80) {
        // Latin letters are spaced 0x100 apart to leave room for accented forms: 'e' weighs
        // kLetters + 0x400, 'é' kLetters + 0x401, 'f' kLetters + 0x500.
        if (c >= U'a' && c <= U'z') return kLetters + (c - U'a') * 0x100;
        return kSymbols + c;
    }
    // Latin-1 entries stored as 0 have no base letter and fall through to the symbol test.
    if (c >= 0xC0 && c <= 0xFF && kLatin1Base[c - 0xC0] != 0)
        return kLetters + static_cast<std::uint32_t>(kLatin1Base[c - 0xC0] - 'a') * 0x100 + 1;
    if (c >= 0x0600 && c <= 0x06FF) {
        // A Persian letter, or a form listed with it, weighs by its place in kPersianOrder; ranks
        // stay below 0x100, so Arabic-block letters outside the list sort after every listed one,
        // by code point.
        for (std::size_t rank = 0; rank < std::size(kPersianOrder); ++rank)
            if (kPersianOrder[rank].find(static_cast<char16_t>(c)) != std::u16string_view::npos)
                return kArabicScript + static_cast<std::uint32_t>(rank);
        if (!isSymbolOutsideAscii(c)) return kArabicScript + 0x100 + (c - 0x0600);
    }
    // Arabic punctuation from the block above falls through to here and sorts among the symbols.
    if (isSymbolOutsideAscii(c)) return kSymbols + c;
    // Even 0x10FFFF gives kLetters + 0x11FFFF, below kArabicScript, and every Latin weight stays
    // below kLetters + 0x10000.
    return kLetters + 0x10000 + c;  // other alphabets after Latin, by code point
}

bool ignoredInOrder(char32_t c) {
    // Hyphens and apostrophes are skipped only in compareText's first pass; LIKE and the tie pass
    // still see them.
    return isIgnoredChar(c) || c == U'-' || c == U'\'';
}

// The next character that counts for the order, folded; false at the end of the text.
bool nextOrdered(std::u16string_view text, std::size_t& pos, char32_t& folded) {
    while (pos < text.size()) {
        // readChar joins a surrogate pair into one character, so weights are taken per code point,
        // not per code unit.
        const char32_t c = readChar(text, pos);
        if (!ignoredInOrder(c)) {
            folded = foldChar(c);
            return true;
        }
    }
    return false;
}

}  // namespace

int compareText(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        char32_t x = 0;
        char32_t y = 0;
        const bool moreA = nextOrdered(a, i, x);
        const bool moreB = nextOrdered(b, j, y);
        if (!moreA || !moreB) {
            // A text that runs out first is a prefix of the other and sorts first; both running
            // out together is a tie on weights.
            if (moreA != moreB) return moreA ? 1 : -1;
            break;
        }
        const std::uint32_t wx = primaryWeight(x);
        const std::uint32_t wy = primaryWeight(y);
        if (wx != wy) return wx < wy ? -1 : 1;
    }
    // A tie: the folded characters decide, where a hyphen or an apostrophe comes after any
    // other character ("coop" before "co-op").
    const auto tieWeight = [](char32_t c) -> std::uint32_t {
        // Above 0x10FFFF, so a hyphen or apostrophe outweighs any code point.
        return c == U'-' || c == U'\'' ? 0x110000 + c : c;
    };
    // Both texts restart from the beginning; readFolded skips only LIKE's ignored characters, so a
    // hyphen now counts. For "coop" and "co-op" the weights tie; then 'o' meets '-', and 0x6F is
    // below 0x110000 + 0x2D, so "coop" comes first.
    i = 0;
    j = 0;
    for (;;) {
        char32_t x = 0;
        char32_t y = 0;
        const bool moreA = readFolded(a, i, x);
        const bool moreB = readFolded(b, j, y);
        if (!moreA || !moreB) return moreA == moreB ? 0 : (moreA ? 1 : -1);
        // Forms sharing a Persian rank tie on weights and are split here by code point: آ U+0622
        // sorts before ا U+0627.
        if (x != y) return tieWeight(x) < tieWeight(y) ? -1 : 1;
    }
}

namespace {

// What appendFolded writes for each code unit. Folding never gives a surrogate, so one stands
// for "nothing": an ignored character, or a surrogate (which the caller refuses).
constexpr char16_t kNothing = 0xDFFF;

const std::array<char16_t, 0x10000>& unitFolds() {
    // A function-local static, built once on first call and covering all 65,536 code units.
    static const auto table = [] {
        std::array<char16_t, 0x10000> folds{};
        for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
            const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
            // Surrogates and ignored characters both map to kNothing; appendFolded tells them
            // apart by the input unit.
            folds[unit] =
                surrogate || isIgnoredChar(unit) ? kNothing : static_cast<char16_t>(foldChar(unit));
        }
        return folds;
    }();
    return table;
}

}  // namespace

bool appendFolded(std::u16string_view text, std::u16string& out) {
    const std::array<char16_t, 0x10000>& folds = unitFolds();
    const std::size_t start = out.size();
    // Sized for the worst case of one folded unit per input unit, so the loop writes through a raw
    // pointer with no reallocation; the surplus is trimmed afterwards.
    out.resize(start + text.size());
    char16_t* write = out.data() + start;
    for (const char16_t unit : text) {
        const char16_t folded = folds[unit];
        if (folded != kNothing) {
            *write++ = folded;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // On a surrogate, anything appended so far is dropped, restoring `out` to its length
            // on entry.
            out.resize(start);
            return false;
        }
    }
    // The new length counts from out's start, earlier content included: with 2 units already in
    // `out` and a 3-unit text holding one ignored character, `out` is resized to 5, then trimmed
    // to 4.
    out.resize(static_cast<std::size_t>(write - out.data()));
    return true;
}

}  // namespace jet::sql
