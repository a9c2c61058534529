/*
 * Tests the text collation of jet::sql through its three calls: foldChar, which maps a character
 * to the one it compares as; isIgnoredChar, which marks characters that do not count; and
 * compareText, which orders whole texts. Fixed tables of named cases run under SCOPED_TRACE, so a
 * failure names its row. Two wider sweeps back them up: every BMP code point is folded twice, and
 * every pair and triple of a mixed word list is checked for a consistent order.
 */
#include <gtest/gtest.h>

#include "sql/collation.h"

namespace jet::sql {
namespace {

// A pair of characters that must fold to the same character exactly when equal is true.
struct FoldCase {
    const char* name;
    char32_t a;
    char32_t b;
    bool equal;
};

// Pairs that must meet sit beside near neighbours that must not. For example, '@' (0x40) and '`'
// (0x60) lie 0x20 apart, like 'A' and 'a', so a case fold spread too wide would wrongly join them.
const FoldCase kFoldCases[] = {
    {"ASCII letters ignore case", U'Q', U'q', true},
    {"ASCII neighbours of the letters are not folded", U'@', U'`', false},
    {"bracket is not a letter", U'[', U'{', false},
    {"Latin-1 letters ignore case", U'Ä', U'ä', true},
    {"multiplication sign is not a letter", U'×', U'÷', false},
    {"Latin-1 y with diaeresis pairs with Latin Extended-A", U'Ÿ', U'ÿ', true},
    {"Latin Extended-A odd pairs", U'Ĺ', U'ĺ', true},
    {"Latin Extended-B irregular pair", U'Ɓ', U'ɓ', true},
    {"long s is s", U'ſ', U's', true},
    {"micro sign is mu", U'µ', U'μ', true},
    {"Kelvin sign is k", U'\u212A', U'k', true},
    {"Greek letters ignore case", U'Ω', U'ω', true},
    {"Greek accented capitals", U'Ά', U'ά', true},
    {"Greek final sigma is sigma", U'ς', U'σ', true},
    {"Cyrillic letters ignore case", U'Я', U'я', true},
    {"Cyrillic capitals with a mark", U'Ї', U'ї', true},
    {"Cyrillic alternating pairs", U'Ѣ', U'ѣ', true},
    {"Armenian letters ignore case", U'Ա', U'ա', true},
    {"full-width Latin ignores case", U'Ａ', U'ａ', true},
    {"dotted capital I stays apart from i", U'İ', U'i', false},
    {"sharp s stays apart from ss", U'ß', U's', false},
    {"accented letter stays apart from the plain one", U'é', U'e', false},
    {"Arabic yeh is Persian yeh", U'ي', U'ی', true},
    {"alef maksura is Persian yeh", U'ى', U'ی', true},
    {"Arabic kaf is Persian kaf", U'ك', U'ک', true},
    {"Arabic-Indic digit is the ASCII digit", U'٧', U'7', true},
    {"Persian digit is the ASCII digit", U'۷', U'7', true},
    {"Persian and Arabic-Indic digits", U'۰', U'٠', true},
    {"Persian four differs from Persian five", U'۴', U'۵', false},
    {"peh is not beh", U'پ', U'ب', false},
    {"tcheh is not jeem", U'چ', U'ج', false},
    {"jeh is not zain", U'ژ', U'ز', false},
    {"gaf is not kaf", U'گ', U'ک', false},
    {"yeh is not alef", U'ی', U'ا', false},
    {"a character outside the BMP is itself", U'😀', U'😀', true},
};

TEST(Collation, FoldTable) {
    for (const FoldCase& row : kFoldCases) {
        SCOPED_TRACE(row.name);
        // The folded results are compared, not a with b, so pairs where both sides change, such as
        // Arabic and Persian digits, still pass.
        EXPECT_EQ(foldChar(row.a) == foldChar(row.b), row.equal);
    }
}

TEST(Collation, FoldingTwiceChangesNothing) {
    // A run with a wrong delta would land on another capital, or on a letter that folds again.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // Each code point from 0 to 0xFFFF is checked, so any fold whose result folds again is
        // caught.
        const char32_t folded = foldChar(c);
        if (foldChar(folded) != folded)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
        // Folded titles are kept as UTF-16 without the ignored characters: a character that
        // counts has to fold to one code unit that counts.
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        // Surrogates and ignored characters are left out as sources. Any other character must fold
        // to a single code unit that counts; a fold to 0x10400, for instance, would need two
        // UTF-16 units and fails.
        if (!surrogate && !isIgnoredChar(c) &&
            (folded > 0xFFFF || (folded >= 0xD800 && folded <= 0xDFFF) || isIgnoredChar(folded)))
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " folds to U+"
                          << static_cast<unsigned>(folded);
    }
}

// The expected answer of isIgnoredChar for one code point.
struct IgnoredCase {
    const char* name;
    char32_t c;
    bool ignored;
};

// The cases pin both ends of the ignored mark run: 0x064B and 0x0652 are ignored, while 0x064A and
// 0x0653, just outside it, are kept.
const IgnoredCase kIgnoredCases[] = {
    {"tatweel", 0x0640, true},
    {"fathatan, first vowel mark", 0x064B, true},
    {"sukun, last vowel mark", 0x0652, true},
    {"superscript alef", 0x0670, true},
    {"zero-width non-joiner", 0x200C, true},
    {"maddah above is kept", 0x0653, false},
    {"hamza above is kept", 0x0654, false},
    {"zero-width joiner is kept", 0x200D, false},
    {"Arabic letter before the marks is kept", 0x064A, false},
    {"space is kept", U' ', false},
};

TEST(Collation, IgnoredCharacters) {
    for (const IgnoredCase& row : kIgnoredCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isIgnoredChar(row.c), row.ignored);
    }
}

// equal defaults to false, so most rows name only the two texts and a strict order between them.
struct OrderCase {
    const char* name;
    std::u16string_view before;  // sorts before `after`, or equal to it when `equal`
    std::u16string_view after;
    bool equal = false;
};

// Each row is checked in both directions by TextOrder. Texts that differ only by case, yeh or kaf
// form, digit script, marks, tatweel, hyphens or apostrophes must compare as equal or by their
// remaining characters.
const OrderCase kOrderCases[] = {
    {"case is ignored", u"ali", u"ALI", true},
    {"Arabic and Persian yeh are one letter", u"علي", u"علی", true},
    {"Arabic and Persian kaf are one letter", u"كتاب", u"کتاب", true},
    {"digits of all kinds by value", u"۱۲", u"12", true},
    {"marks and tatweel do not count", u"كَتـاب", u"كتاب", true},
    {"a prefix comes first", u"ab", u"abc"},
    {"the empty text comes first", u"", u" "},
    {"space before punctuation", u" ", u"!"},
    {"punctuation before digits", u"?", u"0"},
    {"digits before letters", u"9", u"a"},
    {"by value, not by the digit's kind", u"۲", u"3"},
    {"Latin letters alphabetically", u"Apple", u"banana"},
    {"accented letter after its base letter", u"e", u"é"},
    {"accented letter before the next letter", u"é", u"f"},
    {"Latin before Cyrillic", u"z", u"а"},
    {"Latin before Persian", u"zebra", u"آب"},
    {"a hyphen does not count", u"coop", u"co-op"},
    {"a hyphen does not split a word from what follows", u"co-op", u"cop"},
    {"an apostrophe does not count", u"its", u"it's"},
    {"alef madda with alef", u"آب", u"ابر"},
    {"alef before beh", u"ا", u"ب"},
    {"beh before peh", u"ب", u"پ"},
    {"peh before teh", u"پ", u"ت"},
    {"jeem before tcheh", u"ج", u"چ"},
    {"tcheh before hah", u"چ", u"ح"},
    {"zain before jeh", u"ز", u"ژ"},
    {"jeh before seen", u"ژ", u"س"},
    {"qaf before kaf", u"ق", u"ک"},
    {"kaf before gaf", u"ك", u"گ"},
    {"gaf before lam", u"گ", u"ل"},
    {"waw before heh", u"و", u"ه"},
    {"heh before yeh", u"ه", u"ي"},
    {"teh marbuta with heh", u"ة", u"ی"},
    {"hamza before alef", u"ء", u"ا"},
};

TEST(Collation, TextOrder) {
    for (const OrderCase& row : kOrderCases) {
        SCOPED_TRACE(row.name);
        if (row.equal) {
            // Both argument orders are compared, so a compareText that gives 0 only one way round
            // fails.
            EXPECT_EQ(compareText(row.before, row.after), 0);
            EXPECT_EQ(compareText(row.after, row.before), 0);
        } else {
            EXPECT_LT(compareText(row.before, row.after), 0);
            EXPECT_GT(compareText(row.after, row.before), 0);
        }
    }
}

// Sorting needs a strict weak order: equal texts compare alike against every third text, and
// the order is transitive. Checked over every pair of a mixed word list.
TEST(Collation, TextOrderIsConsistent) {
    // The 25 words mix empty and blank texts, punctuation, case, accents, three kinds of digits,
    // Arabic and Persian letter forms, a leading tatweel, a character outside the BMP, Cyrillic
    // and Greek.
    const std::u16string_view words[] = {u"",     u" ",   u"-",   u"a",   u"A-", u"a'b", u"ab",
                                         u"AB",   u"é",   u"e",   u"1",   u"۱",  u"١",   u"co-op",
                                         u"coop", u"علی", u"علي", u"على", u"ك",  u"ک",   u"گ",
                                         u"ـک",   u"😀",   u"а",   u"Ω"};
    // 25 words give 625 ordered pairs and 15,625 triples, and each triple calls compareText up to
    // four times.
    for (auto a : words)
        for (auto b : words) {
            const int ab = compareText(a, b);
            // Swapping the arguments must flip the sign: a > b exactly when b < a.
            EXPECT_EQ(ab > 0, compareText(b, a) < 0);
            EXPECT_EQ(ab == 0, compareText(b, a) == 0);
            for (auto c : words) {
                // Transitivity: if a < b and b < c, then a < c.
                if (ab < 0 && compareText(b, c) < 0) {
                    EXPECT_LT(compareText(a, c), 0);
                }
                if (ab == 0) {
                    // Words that compare equal, such as u"علی" and u"علي", must fall on the same
                    // side of every third word.
                    EXPECT_EQ(compareText(a, c) < 0, compareText(b, c) < 0);
                }
            }
        }
}

}  // namespace
}  // namespace jet::sql
