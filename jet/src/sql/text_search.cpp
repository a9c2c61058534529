#include "sql/text_search.h"

#include <bit>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sql/collation.h"

namespace jet::sql {

namespace {

// How common a folded character is in the collection's text, roughly: spaces, then Persian
// letters by how often Persian writes them, then Latin letters by how often English does,
// then everything else. Only the order matters.
int commonness(char16_t c) {
    constexpr std::u16string_view kPersian =
        u"\u0627\u06CC\u0646\u0631\u062F\u0648\u0645\u0647\u062A\u0628\u0633\u06A9\u0632\u0634"
        u"\u0644\u06AF\u0641\u062E\u0642\u0639\u067E\u062C\u062D\u0622\u0686\u0635\u0637\u063A"
        u"\u0638\u0636\u0630\u062B\u0698";
    constexpr std::u16string_view kLatin = u"etaoinshrdlcumwfgypbvkjxqz";
    if (c == u' ') return 1000;
    if (const std::size_t rank = kPersian.find(c); rank != std::u16string_view::npos)
        return 900 - static_cast<int>(rank);
    if (const std::size_t rank = kLatin.find(c); rank != std::u16string_view::npos)
        return 800 - static_cast<int>(rank);
    if (c < 0x80) return 500;  // digits and punctuation
    return 100;
}

// The code units of a plain stored text (UTF-16LE bytes) or of a decoded one.
struct ByteUnits {
    const std::uint8_t* bytes;
    char16_t operator[](std::size_t i) const {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    const void* address(std::size_t i) const { return bytes + 2 * i; }
};

struct TextUnits {
    const char16_t* units;
    char16_t operator[](std::size_t i) const { return units[i]; }
    const void* address(std::size_t i) const { return units + i; }
};

// For each folded value, the code units that fold to it, in order: made once, so that a search
// finds the stored forms of its characters without going through every code unit.
struct UnitsByFold {
    std::vector<std::uint32_t> begins;  // for value v: units[begins[v]] up to units[begins[v + 1]]
    std::vector<char16_t> units;
};

const UnitsByFold& unitsByFold() {
    static const UnitsByFold index = [] {
        const std::array<char16_t, 0x10000>& folds = unitFolds();
        UnitsByFold out;
        out.begins.assign(0x10001, 0);
        for (std::size_t unit = 0; unit < 0x10000; ++unit)
            if (folds[unit] != kFoldsToNothing) ++out.begins[folds[unit] + 1];
        for (std::size_t v = 0; v < 0x10000; ++v) out.begins[v + 1] += out.begins[v];
        out.units.resize(out.begins[0x10000]);
        std::vector<std::uint32_t> next(out.begins.begin(), out.begins.end() - 1);
        for (std::size_t unit = 0; unit < 0x10000; ++unit)
            if (folds[unit] != kFoldsToNothing)
                out.units[next[folds[unit]]++] = static_cast<char16_t>(unit);
        return out;
    }();
    return index;
}

}  // namespace

TextSearch::TextSearch(std::u16string folded) : m_folded(std::move(folded)) {
    if (m_folded.empty()) return;
    const UnitsByFold& byFold = unitsByFold();
    // The code units that fold to the character at `k` of the text.
    const auto formsOf = [&](std::size_t k) {
        const char16_t c = m_folded[k];
        return std::span<const char16_t>(byFold.units.data() + byFold.begins[c],
                                         byFold.begins[c + 1] - byFold.begins[c]);
    };
    bool chosen = false;
    for (std::size_t k = 0; k < m_folded.size(); ++k) {
        const std::span<const char16_t> candidates = formsOf(k);
        if (candidates.empty() || candidates.size() > m_forms.size()) continue;
        if (chosen && commonness(m_folded[k]) >= commonness(m_folded[m_anchor])) continue;
        chosen = true;
        m_anchor = k;
        m_formCount = candidates.size();
        for (std::size_t f = 0; f < m_forms.size(); ++f)
            m_forms[f] = candidates[f < candidates.size() ? f : 0];
    }
    // A character with more forms than are compared at once (none of the texts a box takes):
    // the first one, found by folding each unit.
    if (!chosen) m_formCount = 0;
}

template <typename Units>
bool TextSearch::search(const Units& units, std::size_t size) const {
    const std::size_t length = m_folded.size();
    if (length == 0) return true;
    if (size < length) return false;
    const std::array<char16_t, 0x10000>& folds = unitFolds();

    // Whether the text holds the searched text with its anchor at `at`.
    const auto holdsAt = [&](std::size_t at) {
        std::size_t p = at + 1;
        for (std::size_t k = m_anchor + 1; k < length; ++k, ++p) {
            for (;;) {
                if (p >= size) return false;
                const char16_t unit = units[p];
                const char16_t folded = folds[unit];
                if (folded != kFoldsToNothing) {
                    if (folded != m_folded[k]) return false;
                    break;
                }
                if (!isIgnoredChar(unit)) return false;  // a surrogate
                ++p;
            }
        }
        p = at;
        for (std::size_t k = m_anchor; k-- > 0;) {
            for (;;) {
                if (p == 0) return false;
                const char16_t unit = units[--p];
                const char16_t folded = folds[unit];
                if (folded != kFoldsToNothing) {
                    if (folded != m_folded[k]) return false;
                    break;
                }
                if (!isIgnoredChar(unit)) return false;
            }
        }
        return true;
    };

    if (m_formCount == 0) {
        for (std::size_t at = 0; at < size; ++at)
            if (folds[units[at]] == m_folded[m_anchor] && holdsAt(at)) return true;
        return false;
    }

    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen code units at a time: a mask with two bits for each unit that is one of the forms.
    // The last units, fewer than sixteen, are taken with the sixteen that end the text, those
    // already looked at masked out.
    const auto scan = [&](auto hits) {
        const auto holdsAny = [&](std::size_t from, unsigned mask) {
            while (mask != 0) {
                const std::size_t offset = static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
                if (holdsAt(from + offset)) return true;
                mask &= ~(3u << (offset * 2));
            }
            return false;
        };
        for (; at + 16 <= size; at += 16)
            if (holdsAny(at, hits(at) | (hits(at + 8) << 16))) return true;
        if (at < size && size >= 16) {
            const std::size_t from = size - 16;
            const unsigned seen = (1u << (2 * (at - from))) - 1;
            at = size;
            return holdsAny(from, (hits(from) | (hits(from + 8) << 16)) & ~seen);
        }
        return false;
    };
    const auto load = [&](std::size_t from) {
        return _mm_loadu_si128(static_cast<const __m128i*>(units.address(from)));
    };
    const __m128i form0 = _mm_set1_epi16(static_cast<short>(m_forms[0]));
    if (m_formCount == 1) {
        if (scan([&](std::size_t from) {
                return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(load(from), form0)));
            }))
            return true;
    } else if (m_formCount == 2 &&
               std::has_single_bit(static_cast<unsigned>(m_forms[0] ^ m_forms[1]))) {
        // Two forms one bit apart (the two cases of a Latin letter): that bit set, one compare.
        const __m128i bit = _mm_set1_epi16(static_cast<short>(m_forms[0] ^ m_forms[1]));
        const __m128i both = _mm_set1_epi16(static_cast<short>(m_forms[0] | m_forms[1]));
        if (scan([&](std::size_t from) {
                return static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(load(from), bit), both)));
            }))
            return true;
    } else {
        const __m128i form1 = _mm_set1_epi16(static_cast<short>(m_forms[1]));
        const __m128i form2 = _mm_set1_epi16(static_cast<short>(m_forms[2]));
        const __m128i form3 = _mm_set1_epi16(static_cast<short>(m_forms[3]));
        if (scan([&](std::size_t from) {
                const __m128i block = load(from);
                const __m128i any = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi16(block, form0), _mm_cmpeq_epi16(block, form1)),
                    _mm_or_si128(_mm_cmpeq_epi16(block, form2), _mm_cmpeq_epi16(block, form3)));
                return static_cast<unsigned>(_mm_movemask_epi8(any));
            }))
            return true;
    }
#endif
    for (; at < size; ++at) {
        const char16_t unit = units[at];
        for (std::size_t f = 0; f < m_formCount; ++f)
            if (unit == m_forms[f] && holdsAt(at)) return true;
    }
    return false;
}

bool TextSearch::foundIn(std::span<const std::uint8_t> units) const {
    return search(ByteUnits{units.data()}, units.size() / 2);
}

bool TextSearch::foundIn(std::u16string_view text) const {
    return search(TextUnits{text.data()}, text.size());
}

}  // namespace jet::sql
