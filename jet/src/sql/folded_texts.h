#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jet/status.h"
#include "sql/like.h"
#include "table_rows.h"

namespace jet::sql {

// The values of one text column of a table's rows in the form LIKE compares (appendFolded), in
// one buffer, so that a filter over the same rows need not decode them again.
class FoldedTexts {
public:
    // Decodes and folds column `column` (an index into rows.table.columns; a text column) of
    // every row. Errors: those of reading a row's field (not expected: the rows were checked).
    static Result<std::shared_ptr<const FoldedTexts>> build(const TableRows& rows,
                                                            std::size_t column);

    // The rows (indices into `rows`, the rows this was built from) whose value matches `matcher`,
    // in order; a null value never matches.
    Result<std::vector<std::uint32_t>> matching(const LikeMatcher& matcher,
                                                const TableRows& rows) const;

private:
    enum class Form : std::uint8_t { null, folded, unfolded };

    // Rows holding `text` (folded), one pass over the buffer.
    void containing(std::u16string_view text, std::vector<std::uint32_t>& out) const;

    std::size_t m_column = 0;
    std::u16string m_units;
    std::vector<std::uint32_t>
        m_ends;  // row i is m_units[m_ends[i - 1] (0 for the first), m_ends[i])
    std::vector<Form> m_forms;
    std::vector<std::uint32_t> m_unitCounts;  // how often each code unit occurs, sampled
    // Rows whose value holds a surrogate: they are matched on their own text.
    std::vector<std::uint32_t> m_unfolded;
};

}  // namespace jet::sql
