#include "sql/memo_search.h"

#include <optional>
#include <string>

#include "format/layout.h"
#include "format/text_codec.h"
#include "read/long_value.h"
#include "sql/text_search.h"

namespace jet::sql {

namespace {

// The pages of the file with the last one read kept: values stored one after the other share
// pages (several questions fit one), and each is then read from the file once. The statement
// runs under the shared lock, so a page cannot change meanwhile.
class LastPageSource final : public PageSource {
public:
    explicit LastPageSource(const PageSource& source) : m_source(source) {}

    const std::string& name() const override { return m_source.name(); }
    std::uint32_t pageCount() const override { return m_source.pageCount(); }
    std::uint64_t byteSize() const override { return m_source.byteSize(); }
    bool writable() const override { return m_source.writable(); }
    Status readPage(std::uint32_t pageNumber, PageBuffer& out) const override {
        auto page = held(pageNumber);
        JET_TRY(page);
        out = **page;
        return {};
    }
    // The page, read only when it is not the one held; valid until another page is asked for.
    Result<const PageBuffer*> held(std::uint32_t pageNumber) const {
        if (!m_held || m_pageNumber != pageNumber) {
            m_held = false;
            JET_TRY(m_source.readPage(pageNumber, m_page));
            m_held = true;
            m_pageNumber = pageNumber;
        }
        return &m_page;
    }

private:
    const PageSource& m_source;
    mutable PageBuffer m_page{};
    mutable std::uint32_t m_pageNumber = 0;
    mutable bool m_held = false;
};

bool isCompressed(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == layout::kCompressedTextMarker[0] &&
           bytes[1] == layout::kCompressedTextMarker[1];
}

}  // namespace

Result<std::vector<std::uint32_t>> matchingMemos(const PageSource& source, const TableRows& rows,
                                                 std::size_t column, const LikeMatcher& matcher) {
    const ColumnDefinition& definition = rows.table.columns.at(column);
    const LastPageSource pages(source);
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
        // A value in one row is searched where its page holds it.
        std::optional<std::span<const std::uint8_t>> stored;
        if (auto descriptor = LongValueDescriptor::parse(field->bytes, columnWhere);
            descriptor.ok() && descriptor->kind == LongValueDescriptor::Kind::singleRow &&
            (descriptor->firstRow >> 8) < pages.pageCount()) {
            if (auto page = pages.held(descriptor->firstRow >> 8); page.ok())
                stored = singleRowBytes(*descriptor, **page);
        }
        if (stored && search && !isCompressed(*stored)) {
            if (search->foundIn(*stored)) picks.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        if (!readLongValueInto(pages, field->bytes, columnWhere, bytes).ok()) {
            // Read again to name the row's place, which only a failure needs.
            JET_TRY(readLongValueInto(pages, field->bytes,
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
