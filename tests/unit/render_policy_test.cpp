#include "platform/gtk/render_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace hm {
namespace {

using gtk::WebRendering;

struct RendererCase {
  const char* name;
  std::optional<std::string> renderer;  // none: no GL context could be made
  WebRendering expected;
};

// The row's name, not its bytes, in the test's printed name.
void PrintTo(const RendererCase& c, std::ostream* os) {
  *os << c.name;
}

class WebRenderingFor : public ::testing::TestWithParam<RendererCase> {};

TEST_P(WebRenderingFor, Renderer) {
  const auto& renderer = GetParam().renderer;
  EXPECT_EQ(
      gtk::web_rendering_for(renderer ? std::optional<std::string_view>(*renderer) : std::nullopt),
      GetParam().expected);
}

constexpr auto kOff = WebRendering::kNoCompositing;
constexpr auto kDefault = WebRendering::kEngineDefault;

INSTANTIATE_TEST_SUITE_P(
    Table, WebRenderingFor,
    ::testing::Values(
        // Rasterisers on the CPU, as Mesa and others name them.
        RendererCase{"Llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", kOff},
        RendererCase{"Softpipe", "softpipe", kOff},
        RendererCase{"ClassicSwrast", "Software Rasterizer", kOff},
        RendererCase{"OpenSwr", "SWR (LLVM 12.0.0, 256 bits)", kOff},
        RendererCase{"ZinkOnLavapipe",
                     "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", kOff},
        RendererCase{"WslWarp", "D3D12 (Microsoft Basic Render Driver)", kOff},
        RendererCase{"UpperCase", "LLVMPIPE (LLVM 17.0.6, 128 BITS)", kOff},
        // No GL at all, or a driver that names nothing.
        RendererCase{"NoContext", std::nullopt, kOff}, RendererCase{"EmptyName", "", kOff},
        // Real GPUs, including virtual machines that pass the host's GPU through.
        RendererCase{"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", kDefault},
        RendererCase{"Radeon", "AMD Radeon RX 6700 XT (navi22, LLVM 15.0.6, DRM 3.49, 6.1.0)",
                     kDefault},
        RendererCase{"Nvidia", "NVIDIA GeForce RTX 3060/PCIe/SSE2", kDefault},
        RendererCase{"Nouveau", "NVE7", kDefault},
        RendererCase{"VirglHostGpu", "virgl (Mesa Intel(R) Xe Graphics (TGL GT2))", kDefault},
        RendererCase{"VmwareSvga", "SVGA3D; build: RELEASE;  LLVM;", kDefault},
        RendererCase{"SwrInsideAWord", "Panfrost Mali-G52 (SWRX)", kDefault}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
