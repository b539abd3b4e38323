#include "platform/gtk/render_policy.h"

#include <array>
#include <string>

#include "framework/ascii.h"

namespace hm::gtk {
namespace {

// Renderer names of rasterisers that run on the CPU, lower case: Mesa's llvmpipe, softpipe,
// swrast and OpenSWR, lavapipe under zink, and Windows' WARP as seen through WSL.
constexpr std::array<std::string_view, 7> kSoftwareRenderers{
    "llvmpipe", "softpipe", "software rasterizer", "swrast",
    "swr ",     "lavapipe", "basic render driver"};

}  // namespace

WebRendering web_rendering_for(std::optional<std::string_view> gl_renderer) {
  if (!gl_renderer || gl_renderer->empty()) return WebRendering::kNoCompositing;
  // A trailing space lets "swr" match the bare name without matching inside another word.
  const std::string name = fw::ascii_lower(*gl_renderer) + " ";
  for (std::string_view software : kSoftwareRenderers) {
    if (name.find(software) != std::string::npos) return WebRendering::kNoCompositing;
  }
  return WebRendering::kEngineDefault;
}

}  // namespace hm::gtk
