#include "main/selection_grab.h"

namespace hm {

CaptureResult capture_selection(fw::App& /*app*/) {
  // The clipboard grab lands with the selection-grab work; until then nothing is copied.
  return CaptureResult{};
}

}  // namespace hm
