#pragma once

#include <string_view>
#include <vector>

namespace hm {

// The page-side scripts, in the order pages run them: the framework's core interface, then one
// per plugin with a page-side group, by identifier.
std::vector<std::string_view> page_api_scripts();

}  // namespace hm
