#pragma once

#include <memory>
#include <vector>

#include "framework/facilities/key_simulator.h"

struct _XDisplay;  // Xlib's Display, kept out of this header with Xlib's macros

namespace hm::gtk {

// Key events through the XTEST extension on GDK's X11 display; they reach the window that has the
// keyboard focus, as typed keys do. Each event is flushed to the server at once. Main thread.
class XTestKeySimulator final : public fw::KeySimulatorBackend {
 public:
  // Fails with "unavailable" when the display is not an X11 one or lacks XTEST.
  static fw::Result<std::unique_ptr<XTestKeySimulator>> create();
  // Releases the keys still held, last pressed first.
  ~XTestKeySimulator() override;

  XTestKeySimulator(const XTestKeySimulator&) = delete;
  XTestKeySimulator& operator=(const XTestKeySimulator&) = delete;

  fw::Result<void> press(fw::SimKey key) override;
  fw::Result<void> release(fw::SimKey key) override;

 private:
  explicit XTestKeySimulator(_XDisplay* display);
  // The key code that types `key` on the current keyboard map.
  fw::Result<unsigned> keycode_of(fw::SimKey key) const;
  fw::Result<void> send(unsigned keycode, bool down);

  _XDisplay* display_;          // GDK's; open for the life of the process
  std::vector<unsigned> held_;  // pressed and not yet released, in press order
};

}  // namespace hm::gtk
