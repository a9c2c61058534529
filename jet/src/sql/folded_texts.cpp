#include "sql/folded_texts.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sql/collation.h"
#include "text_codec.h"

namespace jet::sql {

namespace {

Result<bool> readText(const TableRows& rows, std::size_t row, std::size_t column,
                      std::u16string& text) {
    auto field = rows.field(row, column);
    JET_TRY(field);
    if (field->null) return false;
    text.clear();
    decodeTextInto(field->bytes, text);
    return true;
}

}  // namespace

Result<std::shared_ptr<const FoldedTexts>> FoldedTexts::build(const TableRows& rows,
                                                              std::size_t column) {
    auto folded = std::make_shared<FoldedTexts>();
    folded->m_column = column;
    folded->m_ends.reserve(rows.size());
    folded->m_forms.reserve(rows.size());
    // No title holds more units than its row has bytes; memory reserved and never written
    // costs nothing.
    folded->m_units.reserve(rows.bytes.size() / 2);
    std::u16string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto present = readText(rows, i, column, text);
        JET_TRY(present);
        Form form = Form::null;
        if (*present) {
            form = appendFolded(text, folded->m_units) ? Form::folded : Form::unfolded;
            if (form == Form::unfolded) folded->m_unfolded.push_back(static_cast<std::uint32_t>(i));
        }
        folded->m_forms.push_back(form);
        folded->m_ends.push_back(static_cast<std::uint32_t>(folded->m_units.size()));
    }
    // How often each unit occurs, from every 16th unit: enough to tell common letters from
    // rare ones when choosing what to look for first.
    folded->m_unitCounts.assign(0x10000, 0);
    for (std::size_t i = 0; i < folded->m_units.size(); i += 16)
        ++folded->m_unitCounts[folded->m_units[i]];
    return std::shared_ptr<const FoldedTexts>(std::move(folded));
}

namespace {

// The first position at or after `pos` (and before `end`) holding `unit`, or `end`; eight units
// at a time where the processor compares them at once.
std::size_t findUnit(const char16_t* units, std::size_t pos, std::size_t end, char16_t unit) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    while (pos + 8 <= end) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + pos));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted));
        if (mask != 0)
            return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
        pos += 8;
    }
#endif
    while (pos < end && units[pos] != unit) ++pos;
    return pos;
}

}  // namespace

void FoldedTexts::containing(std::u16string_view text, std::vector<std::uint32_t>& out) const {
    const std::size_t rowCount = m_ends.size();
    if (text.empty()) {
        for (std::size_t i = 0; i < rowCount; ++i)
            if (m_forms[i] == Form::folded) out.push_back(static_cast<std::uint32_t>(i));
        return;
    }
    // Look for the character of the text that is rarest in the column, then check the rest.
    std::size_t anchor = 0;
    for (std::size_t k = 1; k < text.size(); ++k)
        if (m_unitCounts[text[k]] < m_unitCounts[text[anchor]]) anchor = k;
    const char16_t* const units = m_units.data();
    const std::size_t total = m_units.size();
    const char16_t wanted = text[anchor];
    std::size_t row = 0;
    std::size_t pos = anchor;  // where the anchor of a match starting at pos - anchor would be
    for (;;) {
        pos = findUnit(units, pos, total, wanted);
        if (pos >= total) return;
        while (m_ends[row] <= pos) ++row;
        const std::size_t begin = row == 0 ? 0 : m_ends[row - 1];
        const std::size_t start = pos - anchor;
        bool match = pos >= begin + anchor && start + text.size() <= m_ends[row];
        for (std::size_t k = 0; match && k < text.size(); ++k) match = units[start + k] == text[k];
        if (match) {
            out.push_back(static_cast<std::uint32_t>(row));
            // One match is enough: go on in the next row.
            pos = m_ends[row] + anchor;
            if (pos >= total) return;
        } else {
            ++pos;
        }
    }
}

Result<std::vector<std::uint32_t>> FoldedTexts::matching(const LikeMatcher& matcher,
                                                         const TableRows& rows) const {
    std::vector<std::uint32_t> out;
    if (const auto wanted = matcher.containedText()) {
        containing(*wanted, out);
    } else {
        for (std::size_t i = 0; i < m_ends.size(); ++i) {
            if (m_forms[i] != Form::folded) continue;
            const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
            if (matcher.matches(std::u16string_view(m_units).substr(begin, m_ends[i] - begin)))
                out.push_back(static_cast<std::uint32_t>(i));
        }
    }
    if (m_unfolded.empty()) return out;
    std::u16string text;
    for (const std::uint32_t i : m_unfolded) {
        auto present = readText(rows, i, m_column, text);
        JET_TRY(present);
        if (*present && matcher.matches(text)) out.push_back(i);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace jet::sql
