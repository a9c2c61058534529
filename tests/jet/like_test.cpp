#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sql/like.h"

namespace jet::sql {
namespace {

struct LikeCase {
    const char* name;
    std::u16string_view pattern;
    std::u16string_view text;
    bool matches;
};

const LikeCase kWildcards[] = {
    {"percent takes an empty run", u"%abc%", u"abc", true},
    {"percent takes a long run", u"a%z", u"a-long-middle-z", true},
    {"percent alone takes the empty text", u"%", u"", true},
    {"empty pattern takes only the empty text", u"", u"a", false},
    {"empty pattern and empty text", u"", u"", true},
    {"no percent: the whole text must match", u"abc", u"abcd", false},
    {"anchored at the start", u"abc%", u"xabc", false},
    {"anchored at the end", u"%abc", u"abcx", false},
    {"middle segment found after an earlier false start", u"%aab%", u"aaab", true},
    {"last segment must not overlap the first", u"ab%ba", u"aba", false},
    {"middle segment must not overlap the last", u"%ab%bc", u"abc", false},
    {"consecutive percents", u"a%%b", u"ab", true},
    {"underscore takes exactly one", u"a_c", u"abc", true},
    {"underscore does not take nothing", u"a_c", u"ac", false},
    {"underscore does not take two", u"a_c", u"abbc", false},
    {"one character against two underscores", u"__", u"a", false},
    {"underscore takes one Persian letter", u"م_ز", u"میز", true},
    {"underscore takes a surrogate pair as one", u"_", u"😀", true},
    {"surrogate pair is not two characters", u"__", u"😀", false},
    {"surrogate pair counted once from the end", u"%_b", u"a😀b", true},
    {"surrogate pair as a literal", u"%😀%", u"a😀b", true},
    {"unpaired surrogate is a character", u"a_b",
     u"a\xD800"
     u"b",
     true},
    {"list takes one of its characters", u"[abc]", u"b", true},
    {"surrogate pair inside a list is one item", u"[😀x]", u"😀", true},
    {"Latin-1 range folds case", u"[à-þ]", u"Ç", true},
    {"list refuses others", u"[abc]", u"d", false},
    {"range", u"x[a-z]x", u"xqx", true},
    {"range compares folded case", u"[a-z]", u"Q", true},
    {"upper-case range takes lower case", u"[A-Z]", u"q", true},
    {"outside the range", u"[a-f]", u"g", false},
    {"descending range matches nothing", u"[z-a]", u"m", false},
    {"negated list", u"[!abc]", u"d", true},
    {"negated list refuses its characters", u"[!abc]", u"B", false},
    {"negated list still takes one character", u"a[!b]", u"a", false},
    {"percent inside a list is literal", u"[%]", u"%", true},
    {"percent inside a list is not a wildcard", u"[%]", u"x", false},
    {"underscore inside a list is not a wildcard", u"[_]", u"x", false},
    {"bracket in a list matches a bracket", u"[[]", u"[", true},
    {"hyphen first in a list is literal", u"[-a]", u"-", true},
    {"hyphen last in a list is literal", u"[a-]", u"-", true},
    {"lone bang in a list is literal", u"[!]", u"!", true},
    {"lone bang in a list is not a negation", u"[!]", u"x", false},
    {"bang outside a list is literal", u"!a", u"!a", true},
    {"empty list stands for nothing", u"a[]b", u"ab", true},
    {"empty list takes no character", u"a[]b", u"axb", false},
    {"unclosed bracket is literal", u"a[b", u"a[b", true},
    {"unclosed bracket is not a list", u"a[b", u"ab", false},
    {"percent after an unclosed bracket is a wildcard", u"[a%", u"[abc", true},
    {"the search box's pattern finds a typed unclosed bracket", u"%Z[%", u"see z[1] here", true},
    {"the search box's pattern wants the bracket", u"%Z[%", u"Z1", false},
    {"underscore after an unclosed bracket is a wildcard", u"a[_", u"a[x", true},
    {"a list before an unclosed bracket is still a list", u"[0-9][", u"5[", true},
    {"close bracket right after the open one ends an empty list", u"[]]", u"]", true},
    {"hyphen right after the bang is literal", u"[!-a]", u"-", false},
    {"apostrophe is an ordinary character", u"%it's%", u"so it's here", true},
    {"apostrophe must be there", u"%it's%", u"its", false},
    {"text of spaces only against a word", u"%abc%", u"   ", false},
    {"text of spaces only against spaces", u"% %", u"   ", true},
    {"Persian range takes peh, tcheh, jeh and gaf", u"[ا-ی][ا-ی][ا-ی][ا-ی]", u"گپچژ", true},
    {"Persian range takes the Arabic yeh and kaf", u"[ا-ی][ا-ی]", u"يك", true},
    {"digit range takes all three kinds", u"[۰-۹][۰-۹][۰-۹]", u"5٥۵", true},
    {"digit range refuses letters", u"[0-9]", u"a", false},
};

const LikeCase kFolding[] = {
    {"ASCII case, pattern upper", u"%ABC%", u"xabcx", true},
    {"ASCII case, text upper", u"%abc%", u"XABCX", true},
    {"Latin-1 case", u"É", u"é", true},
    {"Latin Extended case", u"ŁŻ", u"łż", true},
    {"accents are not folded", u"e", u"é", false},
    {"Greek case", u"ΣΟΦΙΑ", u"σοφια", true},
    {"Greek final sigma", u"Σ", u"ς", true},
    {"Cyrillic case", u"ЖЁ", u"жё", true},
    {"Persian yeh in text, Arabic yeh in pattern", u"%علي%", u"علی", true},
    {"Arabic yeh in text, Persian yeh in pattern", u"%علی%", u"علي", true},
    {"alef maksura equals both yehs", u"مصطفی", u"مصطفى", true},
    {"Persian kaf in text, Arabic kaf in pattern", u"%كتاب%", u"کتاب", true},
    {"Arabic kaf in text, Persian kaf in pattern", u"%کتاب%", u"كتاب", true},
    {"Persian digits in text, ASCII in pattern", u"%123%", u"۱۲۳", true},
    {"ASCII digits in text, Persian in pattern", u"%۱۲۳%", u"123", true},
    {"Arabic-Indic and Persian digits", u"١٢٣", u"۱۲۳", true},
    {"scan for a first yeh finds the Persian form", u"%يک%", u"از یک", true},
    {"scan for a first yeh finds alef maksura", u"%یک%", u"ازىک", true},
    {"scan for a first digit finds Arabic-Indic", u"%۲%", u"ab٢", true},
    {"scan for a first letter skips a look-alike", u"%گل%", u"کل", false},
    {"digits of different value stay apart", u"۱", u"2", false},
    {"tatweel in text is ignored", u"کتاب", u"کـتـاب", true},
    {"tatweel in pattern is ignored", u"%کـتاب%", u"کتاب", true},
    {"vowel marks in text are ignored", u"كتب", u"كَتَبَ", true},
    {"vowel mark in pattern is ignored", u"%مُ%", u"محمد", true},
    {"superscript alef is ignored", u"رحمن", u"رحمٰن", true},
    {"ZWNJ in pattern is ignored", u"%مي\u200Cشود%", u"ميشود", true},
    {"ZWNJ in text is ignored", u"%ميشود%", u"مي\u200Cشود", true},
    {"underscore does not consume an ignored character", u"a_b", u"a\u0640b", false},
    {"underscore skips an ignored character to take the next", u"a_b", u"a\u0640xb", true},
    {"only ignored characters equal the empty text", u"", u"\u0640\u200C", true},
    {"ignored character at the end of the text", u"ab", u"ab\u064E", true},
    {"ignored character at the end after a percent", u"%b", u"ab\u064E", true},
    {"ignored character counted out from the end", u"%_b", u"b\u064Eb", true},
    {"ignored character inside a list is dropped", u"[\u0640a]", u"a", true},
    {"peh is not beh", u"پ", u"ب", false},
    {"beh is not peh", u"ب", u"پ", false},
    {"tcheh is not jeem", u"%چ%", u"ج", false},
    {"jeh is not zain", u"ژ", u"ز", false},
    {"gaf is not Arabic kaf", u"گ", u"ك", false},
    {"gaf is not Persian kaf", u"ک", u"گ", false},
    {"heh is not teh marbuta", u"ه", u"ة", false},
    {"alef with hamza is not alef", u"أ", u"ا", false},
};

void check(const LikeCase& row) {
    SCOPED_TRACE(row.name);
    const LikeMatcher matcher(row.pattern);
    EXPECT_EQ(matcher.matches(row.text), row.matches);
}

TEST(Like, Wildcards) {
    for (const LikeCase& row : kWildcards) check(row);
}

TEST(Like, Folding) {
    for (const LikeCase& row : kFolding) check(row);
}

TEST(Like, PathologicalPatternsDoNotBacktrack) {
    const std::u16string as(10000, u'a');
    const LikeMatcher manyPercents(u"%a%a%a%a%a%a%a%b");
    EXPECT_FALSE(manyPercents.matches(as));
    EXPECT_TRUE(manyPercents.matches(as + u"b"));

    const LikeMatcher manyUnderscores(u"%_%_%_%_%_%_%_%_%_%_%c");
    EXPECT_FALSE(manyUnderscores.matches(as));
    EXPECT_TRUE(manyUnderscores.matches(as + u"c"));
}

// Every pattern of up to four elements from {a, b, _, %} against every text of up to six
// characters from {a, b, tatweel}, compared with a plain backtracking matcher: catches a
// segment taken at the wrong place, overlapping anchors and miscounted ignored characters.
bool naiveMatch(std::u16string_view pattern, std::u16string_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern[0] == u'%') {
        for (std::size_t skip = 0; skip <= text.size(); ++skip) {
            if (naiveMatch(pattern.substr(1), text.substr(skip))) return true;
        }
        return false;
    }
    if (text.empty()) return false;
    if (pattern[0] != u'_' && pattern[0] != text[0]) return false;
    return naiveMatch(pattern.substr(1), text.substr(1));
}

std::u16string word(std::size_t index, std::size_t length, std::u16string_view alphabet) {
    std::u16string out;
    for (std::size_t i = 0; i < length; ++i, index /= alphabet.size())
        out += alphabet[index % alphabet.size()];
    return out;
}

TEST(Like, AgreesWithBacktrackingOnSmallCases) {
    constexpr std::u16string_view kPatternAlphabet = u"ab_%";
    constexpr std::u16string_view kTextAlphabet = u"ab\u0640";
    std::size_t mismatches = 0;
    for (std::size_t patternLength = 0; patternLength <= 4; ++patternLength) {
        std::size_t patternCount = 1;
        for (std::size_t i = 0; i < patternLength; ++i) patternCount *= kPatternAlphabet.size();
        for (std::size_t p = 0; p < patternCount; ++p) {
            const std::u16string pattern = word(p, patternLength, kPatternAlphabet);
            const LikeMatcher matcher(pattern);
            for (std::size_t textLength = 0, textCount = 1; textLength <= 6;
                 ++textLength, textCount *= kTextAlphabet.size()) {
                for (std::size_t t = 0; t < textCount; ++t) {
                    const std::u16string text = word(t, textLength, kTextAlphabet);
                    std::u16string counted;
                    for (char16_t c : text) {
                        if (c != u'\u0640') counted += c;
                    }
                    if (matcher.matches(text) != naiveMatch(pattern, counted) &&
                        ++mismatches <= 5) {
                        ADD_FAILURE() << "pattern " << testing::PrintToString(pattern) << " text "
                                      << testing::PrintToString(text);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// A segment whose letter occurs at nearly every place and whose miss lies at its far end, against
// texts with the one place that matches moved along: somewhere along the way the search for the
// letter hands over to the bit-parallel one, which must begin right after the last place tried.
TEST(Like, SegmentFoundNearlyEverywhereAgreesWithBacktracking) {
    std::size_t mismatches = 0;
    for (std::size_t pairs = 1; pairs <= 8; ++pairs) {
        std::u16string pattern = u"%";
        for (std::size_t i = 0; i < pairs; ++i) pattern += u"a_";
        pattern += u"b%";
        const LikeMatcher matcher(pattern);
        for (std::size_t length = 0; length <= 120; ++length) {
            const std::u16string text =
                std::u16string(length, u'a') + u"b" + std::u16string(length % 3, u'a');
            if (matcher.matches(text) != naiveMatch(pattern, text) && ++mismatches <= 5)
                ADD_FAILURE() << "pattern " << testing::PrintToString(pattern) << " text "
                              << testing::PrintToString(text);
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// A long segment of thousands of different one-letter lists, each followed by '_': too many
// intervals for one look-up table, so each run of 64 atoms looks up its own (and with no plain
// letter, only the bit-parallel search finds it). Spelt out in a longer text, once as it is and
// once with one letter changed; the backtracking matcher reads each list as its letter.
TEST(Like, LongSegmentOfManyLettersAgreesWithBacktracking) {
    std::mt19937 random(5);
    const auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    constexpr std::size_t kLetters = 2400;
    const auto letter = [](std::size_t i) { return static_cast<char16_t>(0x4E00 + 2 * i); };
    std::u16string segment;
    std::u16string lists;
    std::u16string spelt;
    for (std::size_t i = 0; i < kLetters; ++i) {
        segment += letter(i);
        segment += u'_';
        lists += u'[';
        lists += letter(i);
        lists += u"]_";
        spelt += letter(i);
        spelt += letter(below(kLetters));
    }
    const std::u16string pattern = u"%" + segment + u"%";
    const LikeMatcher matcher(u"%" + lists + u"%");
    for (int round = 0; round < 4; ++round) {
        std::u16string text;
        for (std::size_t i = below(3000); i > 0; --i) text += letter(below(kLetters));
        std::u16string instance = spelt;
        if (round % 2 == 1) instance[2 * below(kLetters)] = u'x';
        text += instance;
        for (std::size_t i = below(3000); i > 0; --i) text += letter(below(kLetters));
        EXPECT_EQ(matcher.matches(text), round % 2 == 0);
        EXPECT_EQ(matcher.matches(text), naiveMatch(pattern, text));
    }
}

// The bracket grammar against a matcher written from the grammar alone: it turns each pattern
// element into the set of alphabet characters that it accepts, with its own case table, and
// matches by dynamic programming over (element, text position). Patterns from an alphabet of
// brackets, '!', '-', '%', Latin and Persian letters meet texts from an alphabet holding the
// other case and the Arabic forms of the same letters: catches lists closed at the wrong ']',
// an unclosed '[' that swallows what follows, ranges and negations read wrongly, and case lost
// inside a list.
class ReferenceMatcher {
public:
    static constexpr std::u16string_view kPatternAlphabet = u"[]!-%aZیک";
    static constexpr std::u16string_view kTextAlphabet = u"[]!-%Azيك";

    // `pattern` uses characters of kPatternAlphabet and '_' only.
    explicit ReferenceMatcher(std::u16string_view pattern) {
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            const char16_t c = pattern[i];
            if (c == u'%') {
                m_elements.push_back({true, 0});
                continue;
            }
            if (c == u'_') {
                m_elements.push_back({false, acceptedBy([](char16_t) { return true; })});
                continue;
            }
            const std::size_t close = c == u'[' ? pattern.find(u']', i + 1) : pattern.npos;
            if (close == pattern.npos) {
                m_elements.push_back(
                    {false, acceptedBy([c](char16_t t) { return fold(t) == fold(c); })});
                continue;
            }
            std::u16string_view body = pattern.substr(i + 1, close - i - 1);
            i = close;
            if (body.empty()) continue;
            const bool negated = body.size() > 1 && body[0] == u'!';
            if (negated) body.remove_prefix(1);
            const auto inList = [body](char16_t t) {
                for (std::size_t k = 0; k < body.size();) {
                    const bool range = k + 2 < body.size() && body[k + 1] == u'-';
                    const char16_t low = body[k];
                    const char16_t high = range ? body[k + 2] : low;
                    if (fold(low) <= fold(t) && fold(t) <= fold(high)) return true;
                    k += range ? 3 : 1;
                }
                return false;
            };
            m_elements.push_back(
                {false, acceptedBy([&](char16_t t) { return inList(t) != negated; })});
        }
    }

    // `text` holds indices into kTextAlphabet.
    bool matches(const std::vector<std::size_t>& text) const {
        // reached[j]: the elements so far match the first j characters.
        std::vector<bool> reached(text.size() + 1, false);
        reached[0] = true;
        for (const Element& element : m_elements) {
            std::vector<bool> next(text.size() + 1, false);
            for (std::size_t j = 0; j <= text.size(); ++j) {
                if (element.run)
                    next[j] = reached[j] || (j > 0 && next[j - 1]);
                else
                    next[j] = j > 0 && reached[j - 1] && ((element.accepts >> text[j - 1]) & 1u);
            }
            reached = std::move(next);
        }
        return reached[text.size()];
    }

private:
    struct Element {
        bool run;               // '%'
        std::uint32_t accepts;  // otherwise one character: bit i for kTextAlphabet[i]
    };

    static char16_t fold(char16_t c) {
        switch (c) {
            case u'A':
                return u'a';
            case u'Z':
                return u'z';
            case u'ي':
                return u'ی';
            case u'ك':
                return u'ک';
            default:
                return c;
        }
    }

    template <typename Accepts>
    static std::uint32_t acceptedBy(Accepts accepts) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < kTextAlphabet.size(); ++i)
            if (accepts(kTextAlphabet[i])) bits |= 1u << i;
        return bits;
    }

    std::vector<Element> m_elements;
};

// Every word of up to `maxLength` characters over an alphabet of `size` letters, as indices.
std::vector<std::vector<std::size_t>> allWords(std::size_t size, std::size_t maxLength) {
    std::vector<std::vector<std::size_t>> words{{}};
    for (std::size_t from = 0, length = 1; length <= maxLength; ++length) {
        const std::size_t to = words.size();
        for (std::size_t w = from; w < to; ++w)
            for (std::size_t c = 0; c < size; ++c) {
                words.push_back(words[w]);
                words.back().push_back(c);
            }
        from = to;
    }
    return words;
}

std::u16string spell(const std::vector<std::size_t>& word, std::u16string_view alphabet) {
    std::u16string out;
    for (std::size_t c : word) out += alphabet[c];
    return out;
}

TEST(Like, BracketGrammarAgreesWithReferenceMatcher) {
    using Ref = ReferenceMatcher;
    // Five-character patterns that open with '[' reach every list of that length, ranges
    // ("[a-Z]") and negated lists ("[!aZ]") among them; shorter patterns of every kind meet
    // longer texts, where the wildcards after an unclosed '[' have room to work.
    struct Sweep {
        std::size_t maxPattern;
        std::size_t maxText;
    };
    std::size_t pairs = 0;
    std::size_t mismatches = 0;
    for (const Sweep sweep : {Sweep{5, 2}, Sweep{3, 3}}) {
        const auto texts = allWords(Ref::kTextAlphabet.size(), sweep.maxText);
        std::vector<std::u16string> spelt;
        for (const auto& text : texts) spelt.push_back(spell(text, Ref::kTextAlphabet));
        for (const auto& word : allWords(Ref::kPatternAlphabet.size(), sweep.maxPattern)) {
            if (word.size() == 5 && Ref::kPatternAlphabet[word[0]] != u'[') continue;
            const std::u16string pattern = spell(word, Ref::kPatternAlphabet);
            const LikeMatcher matcher(pattern);
            const Ref reference(pattern);
            for (std::size_t t = 0; t < texts.size(); ++t, ++pairs) {
                const bool expected = reference.matches(texts[t]);
                if (matcher.matches(spelt[t]) != expected && ++mismatches <= 10)
                    ADD_FAILURE() << "pattern " << testing::PrintToString(pattern) << " text "
                                  << testing::PrintToString(spelt[t]) << ": expected " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << pairs << " pattern/text pairs";
}

// Longer patterns and texts drawn at random, weighted towards runs of one letter (where a search
// that restarts wrongly after a partial match goes astray) and with tatweels strewn through the
// text: the leftmost-match search of each segment against the reference matcher.
TEST(Like, RandomPatternsAgreeWithReferenceMatcher) {
    using Ref = ReferenceMatcher;
    constexpr std::u16string_view kPatternPieces = u"aaaaaZZیک__%%[]!-";
    constexpr std::size_t kTextA = 5;  // 'A' in Ref::kTextAlphabet
    std::mt19937 random(7);
    const auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::size_t mismatches = 0;
    for (int round = 0; round < 20000; ++round) {
        std::u16string pattern;
        for (std::size_t i = 1 + below(16); i > 0; --i)
            pattern += kPatternPieces[below(kPatternPieces.size())];
        std::vector<std::size_t> text;
        for (std::size_t i = below(48); i > 0; --i)
            text.push_back(below(3) != 0 ? kTextA : below(Ref::kTextAlphabet.size()));
        std::u16string spelt;
        for (std::size_t c : text) {
            if (below(8) == 0) spelt += u'\u0640';
            spelt += Ref::kTextAlphabet[c];
        }
        const bool expected = Ref(pattern).matches(text);
        if (LikeMatcher(pattern).matches(spelt) != expected && ++mismatches <= 10)
            ADD_FAILURE() << "pattern " << testing::PrintToString(pattern) << " text "
                          << testing::PrintToString(spelt) << ": expected " << expected;
    }
    EXPECT_EQ(mismatches, 0u);
}

// Segments of up to 300 atoms between two '%' (the bit-parallel search keeps one machine word per
// 64 of them), of letters, '_' and lists, against texts that hold the segment spelt out, often
// with one character changed, amid runs of one letter: catches a partial match lost between two
// words, a list's or a range's characters put in the wrong interval, and a wrong switch from the
// search for the segment's letters to the bit-parallel one.
TEST(Like, LongSegmentsAgreeWithReferenceMatcher) {
    using Ref = ReferenceMatcher;
    struct Piece {
        std::u16string_view pattern;
        std::size_t accepted;  // a character of Ref::kTextAlphabet that it accepts
    };
    // kTextAlphabet: [ ] ! - % A z ي ك
    const Piece kPieces[] = {{u"a", 5},     {u"a", 5},     {u"a", 5},    {u"Z", 6},
                             {u"ی", 7},     {u"ک", 8},     {u"_", 0},    {u"_", 6},
                             {u"_", 5},     {u"[aZ]", 6},  {u"[!a]", 6}, {u"[a-Z]", 5},
                             {u"[!یک]", 5}, {u"[ک-ی]", 7}, {u"[-!]", 3}};
    constexpr std::size_t kTextA = 5;
    std::mt19937 random(11);
    const auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    // A segment of `atoms` pieces, and the text characters that spell it out. Kinds of segment:
    // 0 any pieces; 1 no letters (only the bit-parallel search finds it); 2 a letter found
    // nearly everywhere between the others (that search takes over from the one for letters).
    constexpr std::size_t kLetters = 6;  // kPieces opens with the letters
    const auto segment = [&](std::size_t atoms, int kind, std::u16string& pattern,
                             std::vector<std::size_t>& text) {
        for (std::size_t i = 0; i < atoms; ++i) {
            const std::size_t other = kLetters + below(std::size(kPieces) - kLetters);
            const Piece& piece = kind == 0   ? kPieces[below(std::size(kPieces))]
                                 : kind == 1 ? kPieces[other]
                                             : kPieces[i % 2 == 0 ? 0 : other];
            pattern += piece.pattern;
            text.push_back(piece.accepted);
        }
        if (below(2) == 0) text[below(text.size())] = below(Ref::kTextAlphabet.size());
    };
    const auto filler = [&](std::vector<std::size_t>& text, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(below(4) != 0 ? kTextA : below(Ref::kTextAlphabet.size()));
    };
    std::size_t mismatches = 0;
    std::size_t found = 0;
    for (int round = 0; round < 900; ++round) {
        std::u16string pattern = u"%";
        std::vector<std::size_t> text;
        filler(text, below(200));
        segment(1 + below(300), round % 3, pattern, text);
        pattern += u"%";
        if (below(3) == 0) {  // a second segment after the first
            filler(text, below(20));
            segment(1 + below(100), round % 3, pattern, text);
            pattern += u"%";
        }
        filler(text, below(200));
        const bool expected = Ref(pattern).matches(text);
        found += expected ? 1 : 0;
        if (LikeMatcher(pattern).matches(spell(text, Ref::kTextAlphabet)) != expected &&
            ++mismatches <= 10)
            ADD_FAILURE() << "pattern " << testing::PrintToString(pattern) << " text "
                          << testing::PrintToString(spell(text, Ref::kTextAlphabet))
                          << ": expected " << expected;
    }
    EXPECT_EQ(mismatches, 0u);
    // Both outcomes are common, so neither a matcher that always fails nor one that always
    // succeeds could pass.
    EXPECT_GT(found, 200u);
    EXPECT_LT(found, 800u);
}

// Patterns as long as a box accepts: many '[' without a ']', and a long literal that almost
// matches everywhere in a long text.
TEST(Like, LongPatternsAgainstLongTexts) {
    const std::u16string brackets(32767, u'[');
    EXPECT_TRUE(LikeMatcher(brackets).matches(brackets));
    EXPECT_FALSE(LikeMatcher(brackets + u"%").matches(u"[[["));
    EXPECT_TRUE(LikeMatcher(u"%" + brackets.substr(1000) + u"%").matches(brackets));

    const std::u16string as(300000, u'a');
    const std::u16string nearly = u"%" + std::u16string(4000, u'a') + u"b%";
    EXPECT_FALSE(LikeMatcher(nearly).matches(as));
    EXPECT_TRUE(LikeMatcher(nearly).matches(as + u"B" + as));
    EXPECT_TRUE(LikeMatcher(u"%" + std::u16string(4000, u'A') + u"[b]%").matches(as + u"b"));
    EXPECT_FALSE(LikeMatcher(u"%" + std::u16string(4000, u'a') + u"[!a]%").matches(as));

    // Letters found everywhere with '_' and lists between them, the miss at the far end.
    std::u16string underscores = u"%";
    while (underscores.size() < 32764) underscores += u"a_";
    underscores += u"b%";
    EXPECT_FALSE(LikeMatcher(underscores).matches(as));
    EXPECT_TRUE(LikeMatcher(underscores).matches(as + u"b"));
    std::u16string lists = u"%";
    while (lists.size() < 32760) lists += u"[ab]";
    EXPECT_FALSE(LikeMatcher(lists + u"a[!a]%").matches(as));
    EXPECT_TRUE(LikeMatcher(lists + u"a[!a]%").matches(as + u"c" + as));
}

}  // namespace
}  // namespace jet::sql
