#include "main/background_update.h"

namespace hm {

void check_for_update_at_start(fw::App /*app*/) {
  // The delayed check, download and install land with the background-update work.
}

}  // namespace hm
