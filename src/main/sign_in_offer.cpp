#include "main/sign_in_offer.h"

namespace hm {

void ask_autostart_once(fw::App& /*app*/) {
  // The question and its marker file land with the sign-in offer work.
}

}  // namespace hm
