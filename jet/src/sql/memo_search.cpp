#include "sql/memo_search.h"

#include <optional>
#include <string>

#include "layout.h"
#include "long_value.h"
#include "sql/text_search.h"
#include "text_codec.h"

namespace jet::sql {

namespace {

bool isCompressed(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == layout::kCompressedTextMarker[0] &&
           bytes[1] == layout::kCompressedTextMarker[1];
}

}  // namespace

Result<std::vector<std::uint32_t>> matchingMemos(const PageSource& source, const TableRows& rows,
                                                 std::size_t column, const LikeMatcher& matcher) {
    const ColumnDefinition& definition = rows.table.columns.at(column);
    std::optional<TextSearch> search;
    if (auto contained = matcher.containedText()) search.emplace(std::move(*contained));
    const std::string columnWhere = "column " + toUtf8(definition.name);

    std::vector<std::uint32_t> picks;
    std::vector<std::uint8_t> bytes;  // the value as stored, reused from row to row
    std::u16string text;              // the value decoded, when it has to be
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto field = rows.field(i, column);
        JET_TRY(field);
        if (field->null || field->bytes.empty()) continue;  // no descriptor: null
        if (!readLongValueInto(source, field->bytes, columnWhere, bytes).ok()) {
            // Read again to name the row's place, which only a failure needs.
            JET_TRY(readLongValueInto(source, field->bytes,
                                      columnWhere + ", " + rows.where(i).text(), bytes));
        }
        bool matches = false;
        if (search && !isCompressed(bytes)) {
            matches = search->foundIn(bytes);
        } else {
            text.clear();
            decodeTextInto(bytes, text);
            matches = search ? search->foundIn(text) : matcher.matches(text);
        }
        if (matches) picks.push_back(static_cast<std::uint32_t>(i));
    }
    return picks;
}

}  // namespace jet::sql
