#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "jet/status.h"
#include "read/table_definition.h"
#include "read/table_scan.h"
#include "sql/executor.h"
#include "sql/ordering.h"

namespace jet::sql {

// A source resolved to the table it reads and the columns it shows.
struct ResolvedSource {
    TableDefinition table;
    SnapshotRequest request;
    std::u16string name;              // as the statement named it, for messages
    std::u16string alias;             // a saved query's alias for its table, if any
    std::optional<Stage> queryStage;  // a saved query's own WHERE, ORDER BY, DISTINCT and TOP
};

// Finds the table or saved select query `name` (ignoring case) and what reading it takes: the
// table, the columns shown, and a saved query's own WHERE, ORDER BY, DISTINCT and TOP. Errors:
// notFound, missingParameter, unsupported and syntaxError as execute() describes them.
Result<ResolvedSource> resolve(DatabaseView& database, std::u16string_view name);

}  // namespace jet::sql
