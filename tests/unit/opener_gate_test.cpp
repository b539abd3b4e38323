#include <gtest/gtest.h>

#include <optional>

#include "fake/fake_platform.h"
#include "framework/app.h"
#include "framework/window.h"

namespace hm {
namespace {

struct GateCase {
  const char* name;
  const char* window;
  const char* page;  // the window's committed address
  const char* url;   // the link's address
  bool opens;
};

// A link that asks for a new window goes to the system only from pages that may call the
// opener, and only for web, mail and telephone addresses.
class OpenerGate : public ::testing::TestWithParam<GateCase> {
 protected:
  void SetUp() override {
    fw::AppContext context;
    context.access_rules.allowed["plugin:opener|open_url"] = {
        fw::CommandGrant{fw::GrantOrigin{true, ""}, {"main"}, {}}};
    auto built = fw::AppBuilder().build(platform, std::move(context));
    ASSERT_TRUE(built.ok());
    app.emplace(*built);
    for (const char* label : {"main", "now-pill"}) {
      fw::WindowConfig config;
      config.label = label;
      ASSERT_TRUE(app->create_window(config).ok());
    }
  }

  fake::FakePlatform platform;
  std::optional<fw::App> app;
};

TEST_P(OpenerGate, DecidesByGrantAndScheme) {
  const auto& c = GetParam();
  platform.window(c.window)->commit(c.page);
  EXPECT_EQ(app->get_window(c.window)->core()->may_open_external(c.url), c.opens);
}

constexpr const char* kLocal = "harrowmint://localhost/index.html";
constexpr const char* kRemote = "http://127.0.0.1:47311/desktop-auth";

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenerGate,
    ::testing::Values(GateCase{"Https", "main", kLocal, "https://example.org/a?b#c", true},
                      GateCase{"Http", "main", kLocal, "HTTP://example.org/", true},
                      GateCase{"Mail", "main", kLocal, "mailto:someone@example.org", true},
                      GateCase{"Telephone", "main", kLocal, "tel:+4930123", true},
                      GateCase{"RemotePage", "main", kRemote, "https://example.org/", false},
                      GateCase{"WindowWithoutGrant", "now-pill", kLocal, "https://example.org/",
                               false},
                      GateCase{"File", "main", kLocal, "file:///etc/passwd", false},
                      GateCase{"Script", "main", kLocal, "javascript:alert(1)", false},
                      GateCase{"WebWithoutHost", "main", kLocal, "https:example.org", false},
                      GateCase{"LocalScheme", "main", kLocal, kLocal, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
