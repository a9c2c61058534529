#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/data_page.h"
#include "format/usage_map.h"
#include "jet/status.h"
#include "pager/page_source.h"

namespace jet {

// Reads the usage map (see format/usage_map.h) whose row `pointer` names and returns its pages
// in ascending order. A page outside the file (page 0 included) is an error, as is a reference
// to a page that is not a bitmap page. `where` names the owner for messages ("table ejaz").
Result<std::vector<std::uint32_t>> readUsageMapPages(const PageSource& source, RowPointer pointer,
                                                     const std::string& where);

}  // namespace jet
