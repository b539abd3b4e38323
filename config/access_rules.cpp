#include "config/access_rules.h"

namespace hm {

// The grants land with the command work; until then every page call is refused.
fw::Result<fw::AccessRules> build_access_rules(const std::string& /*web_origin*/) {
  return fw::AccessRules{};
}

}  // namespace hm
