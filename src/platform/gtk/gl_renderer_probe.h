#pragma once

#include <optional>
#include <string>

namespace hm::gtk {

// The GL renderer's name (GL_RENDERER) of the display GDK has open, read through a throwaway EGL
// context, as the web engine reaches GL. None when the machine has no GPU device (then no GL is
// loaded at all) or no context can be made. Call on the main thread after GTK is initialised;
// takes some milliseconds, so once per process.
std::optional<std::string> probe_gl_renderer();

}  // namespace hm::gtk
