/*
 * Tests two window decisions on the in-memory platform, using an App that grants the opener
 * command to the "main" window only. OpenerGate checks may_open_external against the page a window
 * has committed and the link's scheme. NavigationDecisions checks how a window answers a
 * navigation request, given its button, its modifiers and whether it asks for a new window. Each
 * test first commits a page, since both decisions depend on it.
 */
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

// Two windows: "main" may call the opener, "now-pill" may not.
class WithOpenerGrant {
 protected:
  void create_windows() {
    fw::AppContext context;
    // The grant names only "main", so pages in "now-pill" never open links; the RemotePage row
    // shows a page at kRemote is refused even in "main".
    context.access_rules.allowed["plugin:opener|open_url"] = {
        fw::CommandGrant{fw::GrantOrigin{true, ""}, {"main"}, {}}};
    auto built = fw::AppBuilder().build(platform, std::move(context));
    ASSERT_TRUE(built.ok());
    app.emplace(*built);
    // Both windows are made for every test, so a row may pick either label.
    for (const char* label : {"main", "now-pill"}) {
      fw::WindowConfig config;
      config.label = label;
      ASSERT_TRUE(app->create_window(config).ok());
    }
  }

  fake::FakePlatform platform;
  std::optional<fw::App> app;
};

// A link that asks for a new window goes to the system only from pages that may call the
// opener, and only for web, mail and telephone addresses.
class OpenerGate : public WithOpenerGrant, public ::testing::TestWithParam<GateCase> {
 protected:
  void SetUp() override { create_windows(); }
};

TEST_P(OpenerGate, DecidesByGrantAndScheme) {
  const auto& c = GetParam();
  // The decision depends on the committed page, so the page is set before asking.
  platform.window(c.window)->commit(c.page);
  EXPECT_EQ(app->get_window(c.window)->core()->may_open_external(c.url), c.opens);
}

constexpr const char* kLocal = "harrowmint://localhost/index.html";
// A loopback web page, which unlike kLocal is not an address of the local origin.
constexpr const char* kRemote = "http://127.0.0.1:47311/desktop-auth";

// Schemes match regardless of case, as the HTTP row shows; a web address must have a host, and
// file, javascript and the local scheme are refused.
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

using Button = fw::NavigationRequest::Button;

struct NavigationCase {
  const char* name;
  const char* window;
  fw::NavigationRequest request;
  fw::NavigationDecision decision;
};

fw::NavigationRequest link(Button button, bool control = false, bool shift = false,
                           bool alt = false, bool meta = false) {
  fw::NavigationRequest r;
  r.url = "https://example.org/";
  r.link_click = true;
  r.button = button;
  r.control = control;
  r.shift = shift;
  r.alt = alt;
  r.meta = meta;
  return r;
}

fw::NavigationRequest new_window(fw::NavigationRequest r) {
  r.opens_new_window = true;
  return r;
}

fw::NavigationRequest to(const char* url, fw::NavigationRequest r) {
  r.url = url;
  return r;
}

// A navigation that no link click caused; the WindowOpen row passes true for opens_new_window.
fw::NavigationRequest from_script(const char* url, bool opens_new_window) {
  fw::NavigationRequest r;
  r.url = url;
  r.opens_new_window = opens_new_window;
  return r;
}

// Pages never get a window of their own: a request for one is dropped, or, for a plain click on
// a link, handed to the system when the opener's gate lets it through.
class NavigationDecisions : public WithOpenerGrant,
                            public ::testing::TestWithParam<NavigationCase> {
 protected:
  void SetUp() override { create_windows(); }
};

TEST_P(NavigationDecisions, LoadRefuseOrHandToTheSystem) {
  const auto& c = GetParam();
  // Every row starts from the local page, so the grant applies and only the request decides the
  // outcome.
  platform.window(c.window)->commit(kLocal);
  EXPECT_EQ(platform.window(c.window)->request_navigation(c.request), c.decision);
}

using Decision = fw::NavigationDecision;

// Plain clicks and script navigations load in place, while a new-window target or a Control or
// Shift click goes to the system. Middle clicks, Control with Alt or Meta, a script asking for a
// new window, a window without the grant, and a file address are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationDecisions,
    ::testing::Values(
        NavigationCase{"PlainLink", "main", link(Button::kPrimary), Decision::kLoad},
        NavigationCase{"ScriptNavigation", "main", from_script("https://example.org/", false),
                       Decision::kLoad},
        NavigationCase{"BlankTargetLink", "main", new_window(link(Button::kPrimary)),
                       Decision::kOpenExternally},
        NavigationCase{"ControlClick", "main", link(Button::kPrimary, true),
                       Decision::kOpenExternally},
        NavigationCase{"ShiftClick", "main", link(Button::kPrimary, false, true),
                       Decision::kOpenExternally},
        NavigationCase{"MiddleClick", "main", link(Button::kMiddle), Decision::kRefuse},
        NavigationCase{"MiddleClickBlankTarget", "main", new_window(link(Button::kMiddle)),
                       Decision::kRefuse},
        NavigationCase{"ControlAltClick", "main", link(Button::kPrimary, true, false, true),
                       Decision::kRefuse},
        NavigationCase{"ControlMetaClick", "main", link(Button::kPrimary, true, false, false, true),
                       Decision::kRefuse},
        NavigationCase{"WindowOpen", "main", from_script("https://example.org/", true),
                       Decision::kRefuse},
        NavigationCase{"BlankTargetWithoutGrant", "now-pill", new_window(link(Button::kPrimary)),
                       Decision::kRefuse},
        NavigationCase{"BlankTargetToAFile", "main",
                       to("file:///etc/passwd", new_window(link(Button::kPrimary))),
                       Decision::kRefuse}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
