#pragma once

#include <nlohmann/json.hpp>

namespace hm::fw {

// Objects keep their keys sorted in byte order, which replies rely on.
using Json = nlohmann::json;

}  // namespace hm::fw
