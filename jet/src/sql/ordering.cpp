/*
 * Runs what a SELECT does to its rows after the scan, and builds the result from the rows that are
 * left. applyStage works on a vector of row indices into the full result set and rewrites it in
 * place: WHERE filters it, ORDER BY sorts it stably, DISTINCT drops repeated rows and TOP cuts it
 * short, in that order. The ORDER BY values read for sorting stay aligned with the rows, so
 * DISTINCT and TOP reuse them instead of reading the cells again. project then turns the final row
 * and column indices into table rows and columns and makes a new snapshot from them.
 */
#include "sql/ordering.h"

#include <algorithm>
#include <cmath>

#include "read/result_set_data.h"

namespace jet::sql {

namespace {

// The values of `columns` in each of `rows`, read once (memos included).
Result<std::vector<std::vector<Scalar>>> readKeys(const ResultSet& all,
                                                  const std::vector<std::size_t>& rows,
                                                  const std::vector<std::size_t>& columns) {
    // keys[i] holds the values for rows[i], in the order of `columns`; a failure reading any cell
    // ends the whole read with that error.
    std::vector<std::vector<Scalar>> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys[i].reserve(columns.size());
        for (std::size_t column : columns) {
            auto cell = all.value(rows[i], column);
            JET_TRY(cell);
            keys[i].push_back(toScalar(std::move(*cell)));
        }
    }
    return keys;
}

// Compares key by key, and the first pair that differs decides. A descending key flips the sign,
// so larger values come first. `a`, `b` and `descending` must all have the same length.
int compareKeys(const std::vector<Scalar>& a, const std::vector<Scalar>& b,
                const std::vector<bool>& descending) {
    for (std::size_t k = 0; k < a.size(); ++k) {
        const int order = orderScalars(a[k], b[k]);
        if (order != 0) return descending[k] ? -order : order;
    }
    return 0;
}

}  // namespace

// `rows` is both input and output. Its order matters, because the stable sorts below keep it for
// rows that tie.
Status applyStage(const ResultSet& all, const Stage& stage, std::vector<std::size_t>& rows) {
    if (stage.where) {
        // Binding resolves the condition's column names against this stage's scope once, before
        // any row is tested.
        auto condition = bind(*stage.where, stage.scope, *all.data());
        JET_TRY(condition);
        std::vector<std::size_t> kept;
        for (std::size_t row : rows) {
            auto truth = test(*condition, all, row);
            JET_TRY(truth);
            // Only a definite yes keeps the row; no and unknown (as from comparing with null) both
            // drop it.
            if (*truth == Truth::yes) kept.push_back(row);
        }
        rows = std::move(kept);
    }

    std::vector<std::size_t> keyColumns;
    std::vector<bool> descending;
    for (const OrderKey& key : stage.orderBy) {
        // An ORDER BY column that the scope cannot resolve fails the whole stage.
        auto column = findColumn(stage.scope, key.column, key.qualifier);
        JET_TRY(column);
        keyColumns.push_back(*column);
        descending.push_back(key.descending);
    }
    std::vector<std::vector<Scalar>> keys;  // ORDER BY values, one entry per row in `rows`
    if (!keyColumns.empty()) {
        auto read = readKeys(all, rows, keyColumns);
        JET_TRY(read);
        // Indices into `rows` are sorted, not the rows themselves, so the row numbers and their
        // key values can then be moved into the new order together.
        std::vector<std::size_t> positions(rows.size());
        for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
        // Stable: rows that tie keep the order in which the table holds them.
        std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
            return compareKeys((*read)[a], (*read)[b], descending) < 0;
        });
        std::vector<std::size_t> sorted;
        sorted.reserve(rows.size());
        for (std::size_t p : positions) {
            sorted.push_back(rows[p]);
            keys.push_back(std::move((*read)[p]));
        }
        rows = std::move(sorted);
    }

    if (stage.distinct && !rows.empty()) {
        // Of the rows whose shown values are all equal (text as = compares it), the first stays.
        auto values = readKeys(all, rows, stage.outputs);
        JET_TRY(values);
        // Every flag is false, so every column compares ascending; the direction does not matter
        // here, only which rows are equal.
        const std::vector<bool> ascending(stage.outputs.size(), false);
        std::vector<std::size_t> positions(rows.size());
        for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
        // Sorting brings equal rows next to each other. Because the sort is stable, the first row
        // of each group is the one that came first in the current order.
        std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
            return compareKeys((*values)[a], (*values)[b], ascending) < 0;
        });
        std::vector<bool> keep(rows.size(), false);
        for (std::size_t i = 0; i < positions.size(); ++i)
            keep[positions[i]] = i == 0 || compareKeys((*values)[positions[i - 1]],
                                                       (*values)[positions[i]], ascending) != 0;
        std::vector<std::size_t> kept;
        std::vector<std::vector<Scalar>> keptKeys;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!keep[i]) continue;
            kept.push_back(rows[i]);
            // keys is empty when there was no ORDER BY; otherwise it stays aligned with the kept
            // rows for TOP.
            if (!keys.empty()) keptKeys.push_back(std::move(keys[i]));
        }
        rows = std::move(kept);
        keys = std::move(keptKeys);
    }

    if (stage.top) {
        std::size_t count = *stage.top;
        // The count rounds up: 10 rows with TOP 25 PERCENT gives ceil(2.5) = 3.
        if (stage.topPercent)
            count = static_cast<std::size_t>(
                std::ceil(static_cast<double>(rows.size()) * *stage.top / 100.0));
        // TOP does not choose between rows that tie on the ORDER BY keys: all of them stay.
        if (!keys.empty())
            while (count > 0 && count < rows.size() &&
                   compareKeys(keys[count - 1], keys[count], descending) == 0)
                ++count;
        // A count at or above the row count leaves every row.
        if (count < rows.size()) rows.resize(count);
    }
    return {};
}

// `columns` index this result set's columns, which from.tableColumns maps to table columns; each
// row index maps to its table row through tableRow. The new snapshot reads from the same source
// and rows.
ResultSet project(const ResultSet& all, const std::vector<std::size_t>& rows,
                  const std::vector<std::size_t>& columns,
                  const std::vector<std::u16string>& names) {
    const ResultSetData& from = *all.data();
    std::vector<std::size_t> tableColumns;
    tableColumns.reserve(columns.size());
    for (std::size_t column : columns) tableColumns.push_back(from.tableColumns[column]);
    std::vector<std::uint32_t> picks;
    picks.reserve(rows.size());
    for (std::size_t row : rows) picks.push_back(static_cast<std::uint32_t>(from.tableRow(row)));
    return ResultSet(makeSnapshot(from.source, from.rows, tableColumns, names, std::move(picks)));
}

}  // namespace jet::sql
