#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/result_set.h"
#include "jet/status.h"
#include "sql/expression.h"
#include "sql/statement.h"

namespace jet::sql {

// What one SELECT does to the rows it reads, after the scan.
struct Stage {
    std::optional<Expression> where;
    std::vector<OrderKey> orderBy;
    bool distinct = false;
    std::optional<std::uint32_t> top;
    bool topPercent = false;
    Scope scope;
    std::vector<std::size_t> outputs;  // snapshot columns of this stage's result (for DISTINCT)

    bool empty() const { return !where && orderBy.empty() && !distinct && !top; }
};

// Runs one stage over `rows` (indices into `all`, in their current order): WHERE, then ORDER BY,
// DISTINCT and TOP, as Jet does.
Status applyStage(const ResultSet& all, const Stage& stage, std::vector<std::size_t>& rows);

// The rows of `all` at `rows`, in that order, showing `columns` (snapshot indices) as `names`.
ResultSet project(const ResultSet& all, const std::vector<std::size_t>& rows,
                  const std::vector<std::size_t>& columns,
                  const std::vector<std::u16string>& names);

}  // namespace jet::sql
