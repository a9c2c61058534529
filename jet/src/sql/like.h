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
// in the text whatever its length. A segment holding '_' or a list is found by that search for
// its longest run of plain characters, the rest checked where the run occurs; once those checks
// have cost as much as the text is long, the rest of the text is searched bit-parallel
// (shift-and: one bit per atom of the segment, one machine word per 64 atoms, so a character
// costs one step per word that still holds a partial match). Either way a segment costs time
// linear in the text times one step per 64 of its atoms at most, whatever the text holds.
// matches() is const and keeps no state, so one matcher may serve a whole scan; it allocates
// only for a text longer than a few hundred characters or a segment of more than 256 atoms
// holding '_' or a list.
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
        // For a segment holding '_' or a list: its chunks, index into m_chunks.
        std::uint32_t chunkBegin = 0;
        std::uint32_t chunkEnd = 0;
        // When the segment's letters and range ends split the characters into few intervals:
        // those intervals (lower ends but the first's, in m_bounds) and for each, the masks of
        // all its chunks in a row (in m_masks), so that a character costs one look-up.
        std::uint32_t boundsBegin = 0;
        std::uint32_t boundsEnd = 0;
        std::uint32_t rowsBegin = kNoRows;
    };
    static constexpr std::uint32_t kNoRows = 0xFFFFFFFF;
    // Up to 64 consecutive atoms of a segment, for the bit-parallel search: the characters split
    // into intervals at the chunk's literals and range ends, and each interval has the mask of
    // the chunk's atoms that accept its characters (bit i for the chunk's i-th atom).
    struct Chunk {
        std::uint32_t boundsBegin;  // index into m_bounds: the intervals' lower ends but the first
        std::uint32_t boundsEnd;
        std::uint32_t masksBegin;  // index into m_masks: one more mask than bounds
    };

    bool atomMatches(const Atom& atom, char32_t folded) const;
    // Whether `segment` matches the folded characters at `start` (which leave room for it).
    bool matchAt(const Segment& segment, const char32_t* folded, std::size_t start) const;
    // The same for a place where the segment's run is known to match: the atoms around it.
    // Counts the atoms it compares into `compared`.
    bool restMatches(const Segment& segment, const char32_t* folded, std::size_t start,
                     std::size_t& compared) const;
    void addChunks(Segment& segment);
    std::uint64_t chunkMask(const Chunk& chunk, char32_t folded) const;
    // find() for a segment holding '_' or a list, bit-parallel.
    std::size_t shiftAndFind(const Segment& segment, const char32_t* folded, std::size_t size,
                             std::size_t from) const;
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
    std::vector<Chunk> m_chunks;
    std::vector<char32_t> m_bounds;
    std::vector<std::uint64_t> m_masks;
};

}  // namespace jet::sql
