#pragma once

#include <string>

#include "framework/access_rules.h"

namespace hm {

// The program's permission manifest and the resolved grants, for pages of local content and of
// `web_origin` (its remote pattern is the origin followed by "/*").
fw::Result<fw::AccessRules> build_program_grants(const std::string& web_origin);

}  // namespace hm
