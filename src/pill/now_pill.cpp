#include "pill/now_pill.h"

namespace hm {

void restore_pill_at_startup(fw::App& /*app*/) {
  // The pill window lands with the Now pill work; until then there is no pill to restore.
}

void push_presence_to_pill(fw::App& /*app*/) {
  // The pill window lands with the Now pill work; until then there is no pill to update.
}

void toggle_pill(fw::App& /*app*/) {
  // The pill window lands with the Now pill work; until then the tray item changes nothing.
}

void persist_pill_position(fw::App& /*app*/) {
  // The pill window lands with the Now pill work; until then there is no position to save.
}

}  // namespace hm
