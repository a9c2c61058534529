#include "sql/like.h"

#include <algorithm>
#include <string>

#include "sql/collation.h"

namespace jet::sql {

LikeMatcher::LikeMatcher(std::u16string_view pattern) {
    // Ignored characters count as absent, so they leave the pattern before it is read: a mark
    // between two letters then neither splits a literal run nor becomes a list item.
    std::u32string chars;
    for (std::size_t pos = 0; pos < pattern.size();) {
        const char32_t c = readChar(pattern, pos);
        if (!isIgnoredChar(c)) chars.push_back(c);
    }
    // Where the first ']' after each position lies, found in one pass from the end, so that a
    // pattern of many '[' and no ']' costs no more than its length.
    std::vector<std::uint32_t> nextClose(chars.size() + 1);
    const auto none = static_cast<std::uint32_t>(chars.size());
    nextClose[chars.size()] = none;
    for (std::size_t i = chars.size(); i-- > 0;)
        nextClose[i] = chars[i] == U']' ? static_cast<std::uint32_t>(i) : nextClose[i + 1];

    auto literal = [this](char32_t c) {
        Atom atom;
        atom.kind = Atom::Kind::literal;
        atom.ch = foldChar(c);
        m_atoms.push_back(atom);
    };

    std::uint32_t segmentBegin = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U'%') {
            m_segments.push_back({segmentBegin, static_cast<std::uint32_t>(m_atoms.size())});
            segmentBegin = static_cast<std::uint32_t>(m_atoms.size());
        } else if (c == U'_') {
            Atom atom;
            atom.kind = Atom::Kind::any;
            m_atoms.push_back(atom);
        } else if (c == U'[') {
            const std::size_t close = nextClose[i + 1];
            if (close == none) {
                // No list after all: a typed "[1" searches for the bracket itself, and the
                // wildcards after it (the '%' the search box appends) keep their meaning.
                literal(c);
                continue;
            }
            std::size_t k = i + 1;
            i = close;
            if (k == close) continue;  // "[]" stands for nothing
            Atom atom;
            atom.kind = Atom::Kind::list;
            if (chars[k] == U'!' && close - k > 1) {
                atom.negated = true;
                ++k;
            }
            atom.rangeBegin = static_cast<std::uint32_t>(m_ranges.size());
            while (k < close) {
                const char32_t low = chars[k];
                if (k + 2 < close && chars[k + 1] == U'-') {
                    m_ranges.push_back({foldChar(low), foldChar(chars[k + 2])});
                    k += 3;
                } else {
                    m_ranges.push_back({foldChar(low), foldChar(low)});
                    ++k;
                }
            }
            atom.rangeEnd = static_cast<std::uint32_t>(m_ranges.size());
            m_atoms.push_back(atom);
        } else {
            literal(c);
        }
    }
    m_segments.push_back({segmentBegin, static_cast<std::uint32_t>(m_atoms.size())});

    // Each segment's longest literal run, and the fallback table of the search for it.
    m_fallback.assign(m_atoms.size(), 0);
    for (Segment& segment : m_segments) {
        for (std::uint32_t a = segment.begin; a < segment.end;) {
            if (m_atoms[a].kind != Atom::Kind::literal) {
                ++a;
                continue;
            }
            std::uint32_t end = a;
            while (end < segment.end && m_atoms[end].kind == Atom::Kind::literal) ++end;
            if (end - a > segment.runEnd - segment.runBegin) {
                segment.runBegin = a;
                segment.runEnd = end;
            }
            a = end;
        }
        const std::uint32_t run = segment.runBegin;
        std::uint32_t matched = 0;
        for (std::uint32_t k = 1; run + k < segment.runEnd; ++k) {
            const char32_t c = m_atoms[run + k].ch;
            while (matched > 0 && m_atoms[run + matched].ch != c)
                matched = m_fallback[run + matched - 1];
            if (m_atoms[run + matched].ch == c) ++matched;
            m_fallback[run + k] = matched;
        }
        if (segment.runEnd - segment.runBegin != segment.end - segment.begin) addChunks(segment);
    }
}

void LikeMatcher::addChunks(Segment& segment) {
    constexpr std::uint32_t kWidth = 64;
    segment.chunkBegin = static_cast<std::uint32_t>(m_chunks.size());
    std::vector<char32_t> bounds;
    std::vector<std::uint64_t> masks;
    std::vector<std::int32_t> depth;
    for (std::uint32_t first = segment.begin; first < segment.end; first += kWidth) {
        const std::uint32_t last = std::min(first + kWidth, segment.end);
        // Where what the atoms accept may change: at each literal and after it, at each range's
        // ends. A descending range accepts nothing and sets no bound.
        bounds.clear();
        for (std::uint32_t a = first; a < last; ++a) {
            const Atom& atom = m_atoms[a];
            if (atom.kind == Atom::Kind::literal) {
                bounds.push_back(atom.ch);
                bounds.push_back(atom.ch + 1);
            } else if (atom.kind == Atom::Kind::list) {
                for (std::uint32_t r = atom.rangeBegin; r < atom.rangeEnd; ++r) {
                    if (m_ranges[r].low > m_ranges[r].high) continue;
                    bounds.push_back(m_ranges[r].low);
                    bounds.push_back(m_ranges[r].high + 1);
                }
            }
        }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        // Interval k holds the characters from bounds[k - 1] (0 for the first) up to bounds[k].
        const auto interval = [&bounds](char32_t c) {
            return static_cast<std::size_t>(std::upper_bound(bounds.begin(), bounds.end(), c) -
                                            bounds.begin());
        };
        masks.assign(bounds.size() + 1, 0);
        for (std::uint32_t a = first; a < last; ++a) {
            const Atom& atom = m_atoms[a];
            const std::uint64_t bit = std::uint64_t{1} << (a - first);
            switch (atom.kind) {
                case Atom::Kind::literal:
                    masks[interval(atom.ch)] |= bit;
                    break;
                case Atom::Kind::any:
                    for (std::uint64_t& mask : masks) mask |= bit;
                    break;
                case Atom::Kind::list:
                    // How many of the list's ranges cover each interval, from their ends.
                    depth.assign(masks.size() + 1, 0);
                    for (std::uint32_t r = atom.rangeBegin; r < atom.rangeEnd; ++r) {
                        if (m_ranges[r].low > m_ranges[r].high) continue;
                        ++depth[interval(m_ranges[r].low)];
                        --depth[interval(m_ranges[r].high + 1)];
                    }
                    for (std::size_t k = 0, covered = 0; k < masks.size(); ++k) {
                        covered += static_cast<std::size_t>(depth[k]);
                        if ((covered > 0) != atom.negated) masks[k] |= bit;
                    }
                    break;
            }
        }
        m_chunks.push_back({static_cast<std::uint32_t>(m_bounds.size()),
                            static_cast<std::uint32_t>(m_bounds.size() + bounds.size()),
                            static_cast<std::uint32_t>(m_masks.size())});
        m_bounds.insert(m_bounds.end(), bounds.begin(), bounds.end());
        m_masks.insert(m_masks.end(), masks.begin(), masks.end());
    }
    segment.chunkEnd = static_cast<std::uint32_t>(m_chunks.size());

    // The same intervals for the whole segment; their rows if they stay small (a long segment
    // of many different letters keeps its chunks' own look-ups).
    bounds.clear();
    for (std::uint32_t c = segment.chunkBegin; c < segment.chunkEnd; ++c)
        bounds.insert(bounds.end(), m_bounds.begin() + m_chunks[c].boundsBegin,
                      m_bounds.begin() + m_chunks[c].boundsEnd);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const std::size_t words = segment.chunkEnd - segment.chunkBegin;
    constexpr std::size_t kMaxRowWords = std::size_t{1} << 18;
    if ((bounds.size() + 1) * words > kMaxRowWords) return;
    segment.boundsBegin = static_cast<std::uint32_t>(m_bounds.size());
    segment.boundsEnd = static_cast<std::uint32_t>(m_bounds.size() + bounds.size());
    segment.rowsBegin = static_cast<std::uint32_t>(m_masks.size());
    for (std::size_t k = 0; k <= bounds.size(); ++k) {
        const char32_t from = k == 0 ? 0 : bounds[k - 1];
        for (std::uint32_t c = segment.chunkBegin; c < segment.chunkEnd; ++c)
            m_masks.push_back(chunkMask(m_chunks[c], from));
    }
    m_bounds.insert(m_bounds.end(), bounds.begin(), bounds.end());
}

std::uint64_t LikeMatcher::chunkMask(const Chunk& chunk, char32_t folded) const {
    const char32_t* bounds = m_bounds.data();
    const char32_t* found =
        std::upper_bound(bounds + chunk.boundsBegin, bounds + chunk.boundsEnd, folded);
    return m_masks[chunk.masksBegin + static_cast<std::size_t>(found - bounds - chunk.boundsBegin)];
}

bool LikeMatcher::atomMatches(const Atom& atom, char32_t folded) const {
    switch (atom.kind) {
        case Atom::Kind::literal:
            return atom.ch == folded;
        case Atom::Kind::any:
            return true;
        case Atom::Kind::list:
            for (std::uint32_t r = atom.rangeBegin; r < atom.rangeEnd; ++r) {
                if (folded >= m_ranges[r].low && folded <= m_ranges[r].high) return !atom.negated;
            }
            return atom.negated;
    }
    return false;
}

bool LikeMatcher::matchAt(const Segment& segment, const char32_t* folded, std::size_t start) const {
    for (std::uint32_t a = segment.begin; a < segment.end; ++a) {
        if (!atomMatches(m_atoms[a], folded[start + a - segment.begin])) return false;
    }
    return true;
}

bool LikeMatcher::restMatches(const Segment& segment, const char32_t* folded, std::size_t start,
                              std::size_t& compared) const {
    for (std::uint32_t a = segment.begin; a < segment.end; ++a) {
        if (a == segment.runBegin) a = segment.runEnd;
        if (a == segment.end) break;
        ++compared;
        if (!atomMatches(m_atoms[a], folded[start + a - segment.begin])) return false;
    }
    return true;
}

std::size_t LikeMatcher::shiftAndFind(const Segment& segment, const char32_t* folded,
                                      std::size_t size, std::size_t from) const {
    const std::size_t length = segment.end - segment.begin;
    if (from + length > size) return std::u32string_view::npos;
    // Bit i of the state (word i / 64): the segment's first i + 1 atoms match the characters up
    // to the current one. Words above `top` are zero, so a character costs a step for each
    // word up to the first one without a partial match.
    const Chunk* chunks = m_chunks.data() + segment.chunkBegin;
    const std::size_t words = segment.chunkEnd - segment.chunkBegin;
    constexpr std::size_t kLocalWords = 4;
    std::uint64_t local[kLocalWords] = {};
    std::vector<std::uint64_t> heap;
    std::uint64_t* state = local;
    if (words > kLocalWords) {
        heap.assign(words, 0);
        state = heap.data();
    }
    const std::uint64_t whole = std::uint64_t{1} << ((length - 1) % 64);
    std::size_t top = 0;
    if (segment.rowsBegin != kNoRows) {
        const char32_t* boundsBegin = m_bounds.data() + segment.boundsBegin;
        const char32_t* boundsEnd = m_bounds.data() + segment.boundsEnd;
        const std::uint64_t* rows = m_masks.data() + segment.rowsBegin;
        for (std::size_t i = from; i < size; ++i) {
            const std::uint64_t* row =
                rows + static_cast<std::size_t>(
                           std::upper_bound(boundsBegin, boundsEnd, folded[i]) - boundsBegin) *
                           words;
            const std::size_t reach = std::min(top + 1, words - 1);
            std::uint64_t carry = 1;  // a match may start at every character
            top = 0;
            for (std::size_t w = 0; w <= reach; ++w) {
                const std::uint64_t word = state[w];
                const std::uint64_t next = ((word << 1) | carry) & row[w];
                carry = word >> 63;
                state[w] = next;
                top = next != 0 ? w : top;
            }
            if ((state[words - 1] & whole) != 0) return i + 1 - length;
        }
        return std::u32string_view::npos;
    }
    for (std::size_t i = from; i < size; ++i) {
        const char32_t c = folded[i];
        const std::size_t reach = std::min(top + 1, words - 1);
        std::uint64_t carry = 1;  // a match may start at every character
        top = 0;
        for (std::size_t w = 0; w <= reach; ++w) {
            const std::uint64_t word = state[w];
            const std::uint64_t next = ((word << 1) | carry) & chunkMask(chunks[w], c);
            carry = word >> 63;
            state[w] = next;
            if (next != 0) top = w;
        }
        if ((state[words - 1] & whole) != 0) return i + 1 - length;
    }
    return std::u32string_view::npos;
}

std::size_t LikeMatcher::find(const Segment& segment, const char32_t* folded, std::size_t size,
                              std::size_t from) const {
    constexpr std::size_t npos = std::u32string_view::npos;
    const std::size_t length = segment.end - segment.begin;
    if (from + length > size) return npos;
    if (length == 0) return from;
    const std::uint32_t run = segment.runBegin;
    const std::size_t runLength = segment.runEnd - run;
    if (runLength == 0) return shiftAndFind(segment, folded, size, from);
    // The run occurs at `offset` within the segment: every match of the segment has it there,
    // so the run's occurrences, found in order, give the places to try in order. The atoms
    // around the run are checked there until that has cost as many steps as the text holds
    // characters; then the bit-parallel search takes the rest of the text, so a run found at
    // nearly every place with a miss far from it costs no more than that search.
    const std::size_t offset = run - segment.begin;
    const bool wholeSegment = runLength == length;
    const std::size_t last = size - (length - offset - runLength);  // the run ends by here
    std::size_t compared = 0;
    const std::size_t budget = size - from;
    std::size_t matched = 0;
    for (std::size_t i = from + offset; i < last; ++i) {
        const char32_t c = folded[i];
        while (matched > 0 && m_atoms[run + matched].ch != c)
            matched = m_fallback[run + matched - 1];
        if (m_atoms[run + matched].ch == c) ++matched;
        if (matched < runLength) continue;
        const std::size_t start = i + 1 - runLength - offset;
        if (wholeSegment || restMatches(segment, folded, start, compared)) return start;
        if (compared > budget) return shiftAndFind(segment, folded, size, start + 1);
        matched = m_fallback[run + matched - 1];
    }
    return npos;
}

bool LikeMatcher::matchesFolded(const char32_t* folded, std::size_t size) const {
    const Segment& first = m_segments.front();
    const std::size_t firstLength = first.end - first.begin;
    if (firstLength > size || !matchAt(first, folded, 0)) return false;
    if (m_segments.size() == 1) return firstLength == size;

    // Between the first and the last '%', each segment is taken at its leftmost match: it has a
    // fixed length, so an earlier match never leaves less room for what follows.
    std::size_t pos = firstLength;
    for (std::size_t s = 1; s + 1 < m_segments.size(); ++s) {
        const Segment& segment = m_segments[s];
        const std::size_t start = find(segment, folded, size, pos);
        if (start == std::u32string_view::npos) return false;
        pos = start + (segment.end - segment.begin);
    }

    // The last segment ends the text.
    const Segment& last = m_segments.back();
    const std::size_t lastLength = last.end - last.begin;
    if (size - pos < lastLength) return false;
    return matchAt(last, folded, size - lastLength);
}

bool LikeMatcher::matches(std::u16string_view text) const {
    // The characters that count, folded, each one element: what the atoms are compared with.
    constexpr std::size_t kLocal = 256;
    char32_t local[kLocal];
    std::u32string heap;
    char32_t* folded = local;
    if (text.size() > kLocal) {
        heap.resize(text.size());
        folded = heap.data();
    }
    std::size_t size = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = readChar(text, pos);
        if (!isIgnoredChar(c)) folded[size++] = foldChar(c);
    }
    return matchesFolded(folded, size);
}

std::optional<std::u16string> LikeMatcher::containedText() const {
    const auto isEmpty = [](const Segment& segment) { return segment.begin == segment.end; };
    if (m_segments.size() < 2 || !isEmpty(m_segments.front()) || !isEmpty(m_segments.back()))
        return std::nullopt;
    std::u16string text;
    bool seen = false;  // a segment with atoms, of which there may be one
    for (std::size_t s = 1; s + 1 < m_segments.size(); ++s) {
        const Segment& segment = m_segments[s];
        if (isEmpty(segment)) continue;
        if (seen) return std::nullopt;
        seen = true;
        for (std::uint32_t a = segment.begin; a < segment.end; ++a) {
            const Atom& atom = m_atoms[a];
            if (atom.kind != Atom::Kind::literal || atom.ch > 0xFFFF ||
                (atom.ch >= 0xD800 && atom.ch <= 0xDFFF))
                return std::nullopt;
            text.push_back(static_cast<char16_t>(atom.ch));
        }
    }
    return text;
}

}  // namespace jet::sql
