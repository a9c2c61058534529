#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace jet::sql {

// A search for one folded text (as LikeMatcher::containedText gives it: characters of the BMP,
// folded, none ignored) in stored text, without decoding or folding the text first: whether
// the text holds it under the collation of collation.h, which is what '%text%' asks.
//
// It looks for one character of the searched text, the one least common in the languages of
// the collection among those with few stored forms, eight code units at a time where the
// processor compares them at once, and checks the rest around each place it finds, folding as
// it goes and stepping over ignored characters. The cost is one pass over the text plus a short
// check at each place that holds that character.
class TextSearch {
public:
    explicit TextSearch(std::u16string folded);

    // `units` is UTF-16LE, as a stored text in its plain form (an odd last byte is ignored).
    bool foundIn(std::span<const std::uint8_t> units) const;
    bool foundIn(std::u16string_view text) const;

private:
    template <typename Units>
    bool search(const Units& units, std::size_t size) const;

    std::u16string m_folded;
    std::size_t m_anchor = 0;           // the character looked for first
    std::array<char16_t, 4> m_forms{};  // the code units that fold to it
    std::size_t m_formCount = 0;
};

}  // namespace jet::sql
