#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet::sql {

// A compiled LIKE pattern, matched against whole texts (anchored at both ends).
//
//   %        any run of characters, also none
//   _        exactly one character (a surrogate pair is one character)
//   [abc]    one character of the list, which runs to the first ']' after the '[': so "[]]" is
//            the empty list followed by a plain ']', and "[[]" a list holding '['.
//            [!abc] one character not in the list; a '!' that is the list's only content
//            ("[!]") is a plain '!'. The items are read from left to right: a character that is
//            followed by '-' and one more character before the ']' makes a range with it
//            ([a-z]); any other character, '-' included, stands for itself, so a '-' first,
//            right after the '!' or last is a plain '-'. Inside a list %, _ and [ are plain.
//   []       nothing: it matches the empty string, as if it were absent
//   [        without any ']' after it: a plain '['; what follows keeps its meaning
//   ] !  -   outside a list: plain characters
//
// Characters compare under the collation of collation.h, on both sides: case-insensitively,
// the Arabic and Persian forms of yeh and kaf as one letter, digits of the three kinds by value,
// and with tatweel, the vowel marks and ZWNJ skipped as if absent (an ignored character inside
// a list is dropped from the list). Ranges compare folded values: [A-Z] and [a-z] are the same
// range, and [۰-۹] takes ASCII, Arabic-Indic and Persian digits alike. Yeh and kaf fold to
// their Persian forms (ی U+06CC, ک U+06A9), so [ا-ی] spans U+0627..06CC: ب to ي and پ چ ژ ک گ,
// with ي and ك folding into it; آ (U+0622) lies below it. A range whose folded ends are in
// descending order matches nothing.
//
// Compiling costs time linear in the pattern. matches() folds the text once, then takes the
// segments between '%' in turn, each at its leftmost place: a segment of plain characters is
// found by a string search (Knuth-Morris-Pratt over folded characters), so it costs time linear
// in the text whatever its length; a segment holding '_' or a list is found by that search for
// its longest run of plain characters, then the rest is checked where the run occurs (so its cost
// grows with the text times what lies outside that run, never with the run's length). matches() is
// const and keeps no state, so one matcher may serve a whole scan; it
// allocates only for a text longer than a few hundred characters.
class LikeMatcher {
public:
    explicit LikeMatcher(std::u16string_view pattern);

    bool matches(std::u16string_view text) const;

    // For a pattern that is a plain %text% (no other wildcard or list, every character in the
    // BMP): the folded text it looks for (see appendFolded), so that a text matches exactly when
    // its folded form contains it. "%%" and "%" look for the empty text.
    std::optional<std::u16string> containedText() const;

private:
    // One element that consumes exactly one character of the text.
    struct Atom {
        enum class Kind : std::uint8_t { literal, any, list };
        Kind kind = Kind::literal;
        bool negated = false;          // list only
        char32_t ch = 0;               // literal only: the folded character
        std::uint32_t rangeBegin = 0;  // list only: index into m_ranges
        std::uint32_t rangeEnd = 0;
    };
    // Folded, inclusive; a single character is a range of one.
    struct Range {
        char32_t low;
        char32_t high;
    };
    // A run of atoms between two '%'.
    struct Segment {
        std::uint32_t begin;  // index into m_atoms
        std::uint32_t end;
        // Its longest run of literal atoms (empty when it has none), which a search looks for.
        std::uint32_t runBegin = 0;
        std::uint32_t runEnd = 0;
    };

    bool atomMatches(const Atom& atom, char32_t folded) const;
    // Whether `segment` matches the folded characters at `start` (which leave room for it).
    bool matchAt(const Segment& segment, const char32_t* folded, std::size_t start) const;
    // The same for a place where the segment's run is known to match: the atoms around it.
    bool restMatches(const Segment& segment, const char32_t* folded, std::size_t start) const;
    // The leftmost place at or after `from` where `segment` matches `folded` (of `size`
    // characters), or npos.
    std::size_t find(const Segment& segment, const char32_t* folded, std::size_t size,
                     std::size_t from) const;
    bool matchesFolded(const char32_t* folded, std::size_t size) const;

    std::vector<Atom> m_atoms;
    std::vector<Range> m_ranges;
    std::vector<Segment> m_segments;  // at least one; a pattern with k '%' has k + 1
    // For each literal atom of a segment's run: the length of the longest proper prefix of the
    // run up to and including it that is also a suffix there (the string search's fallback).
    std::vector<std::uint32_t> m_fallback;
};

}  // namespace jet::sql
