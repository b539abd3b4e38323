#pragma once

#include <optional>
#include <string_view>

// How the web views render, chosen from the machine's GL. No GTK or GL header here, so the unit
// tests can check the choice from renderer names alone.
namespace hm::gtk {

enum class WebRendering {
  kEngineDefault,  // a real GPU: the engine composites on it
  kNoCompositing,  // software GL or none: compositing would only burn the CPU and memory
};

// The rendering for a GL renderer name (GL_RENDERER); none when no GL context could be made.
WebRendering web_rendering_for(std::optional<std::string_view> gl_renderer);

}  // namespace hm::gtk
