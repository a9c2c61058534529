#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jet/status.h"
#include "pager/page_source.h"
#include "read/table_rows.h"
#include "sql/like.h"

namespace jet::sql {

// The rows (indices into `rows`, in order) whose memo column `column` (an index into
// rows.table.columns) matches `matcher`; a null value never matches. Each value is read through
// one reused buffer and dropped: nothing of it is kept. A plain '%text%' is looked for in the
// stored bytes as they are (TextSearch); any other pattern, or a value stored in the compressed
// form, is decoded and matched whole. Errors: those of reading a value (corrupt, naming the
// column and the row).
Result<std::vector<std::uint32_t>> matchingMemos(const PageSource& source, const TableRows& rows,
                                                 std::size_t column, const LikeMatcher& matcher);

}  // namespace jet::sql
