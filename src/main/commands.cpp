#include "main/commands.h"

namespace hm {

// The commands land with the command work.
bool handle_invoke(fw::App& /*app*/, const fw::InvokeRequest& /*request*/,
                   fw::Responder& /*responder*/) {
  return false;
}

}  // namespace hm
