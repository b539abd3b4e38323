/*
 * Checks the access rules built from the program's grants and then drives page calls through the
 * real router. The fixture builds the rules once per test and fails early if building fails.
 * `describe` and `grants_of` turn each key's grant list into short strings such as "L main
 * capture", so the grant tests can compare whole lists in order. The parameterised `PageCalls`
 * table starts a full shell with three windows and sorts each reply into refused, not found or
 * answered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "config/program_grants.h"
#include "framework/capability.h"
#include "main/session_flags.h"
#include "shell_harness.h"

namespace hm {
namespace {

using test::ShellHarness;

const std::string kPattern = std::string(build::kWebOrigin) + "/*";

std::string describe(const fw::CommandGrant& g) {
  // A local grant prints "L", a remote grant with the expected pattern prints "W", and any other
  // pattern prints "?", so a stray pattern fails a list comparison instead of passing as "W".
  // Example: a local grant for windows main and capture prints "L main capture".
  std::string out = g.origin.local ? "L" : (g.origin.url_pattern == kPattern ? "W" : "?");
  for (const auto& w : g.windows)
    out += " " + w;
  return out;
}

// Returns the grants in the order the rules hold them; a key with no entry gives an empty list,
// the same as a key with no grants, so absence is checked with `allowed.count`.
std::vector<std::string> grants_of(const fw::AccessRules& rules, const std::string& key) {
  std::vector<std::string> out;
  if (auto it = rules.allowed.find(key); it != rules.allowed.end()) {
    for (const auto& g : it->second)
      out.push_back(describe(g));
  }
  return out;
}

class Grants : public ::testing::Test {
 protected:
  // ASSERT inside SetUp stops the test before its body runs, so no test reads half-built rules.
  void SetUp() override {
    auto built = build_program_grants(build::kWebOrigin);
    ASSERT_TRUE(built.ok()) << built.error().message;
    rules = std::move(built).value();
  }
  fw::AccessRules rules;
};

// The totals follow from the per-key lists in the next test. Nine shared keys hold 22 grants and
// 38 windows, and 106 other keys hold one grant of two windows each. That gives 115 keys, 128
// grants and 38 + 212 = 250 windows.
TEST_F(Grants, ResolveToTheExpectedTotals) {
  size_t grants = 0;
  size_t windows = 0;
  size_t remote = 0;
  for (const auto& [key, list] : rules.allowed) {
    grants += list.size();
    for (const auto& g : list) {
      windows += g.windows.size();
      // No grant is limited to particular webviews; windows alone scope them.
      EXPECT_TRUE(g.webviews.empty()) << key;
      if (!g.origin.local) {
        ++remote;
        EXPECT_EQ(g.origin.url_pattern, kPattern);
      }
    }
  }
  EXPECT_EQ(rules.allowed.size(), 115u);
  EXPECT_EQ(grants, 128u);
  EXPECT_EQ(windows, 250u);
  // The five remote grants are the "W" entries on capture-context, capture-done, page-alive,
  // set-presence and plugin:event|listen.
  EXPECT_EQ(remote, 5u);
  EXPECT_TRUE(rules.denied.empty());
  EXPECT_TRUE(rules.app_commands_checked);
}

TEST_F(Grants, CarryTheProgramsManifestBesideTheFrameworks) {
  // 19 manifests: the 18 framework names checked below plus the program's own "__app-acl__".
  EXPECT_EQ(rules.manifests.size(), 19u);
  const fw::Manifest& app = rules.manifests.at("__app-acl__");
  ASSERT_EQ(app.permissions.size(), 14u);
  EXPECT_TRUE(app.sets.empty());
  EXPECT_TRUE(app.default_permissions.empty());
  std::set<std::string> ids;
  for (const auto& p : app.permissions) {
    ids.insert(p.identifier);
    // Each identifier is "allow-" plus a command or a five-character prefix plus a command. For
    // example "allow-pill-done" gives `command` "pill-done", and it must appear only in `allow`.
    const bool allow = p.identifier.rfind("allow-", 0) == 0;
    const std::string command = p.identifier.substr(allow ? 6 : 5);
    EXPECT_EQ(p.allow, allow ? std::vector<std::string>{command} : std::vector<std::string>{});
    EXPECT_EQ(p.deny, allow ? std::vector<std::string>{} : std::vector<std::string>{command});
  }
  // Fourteen distinct identifiers for fourteen permissions means no identifier repeats.
  EXPECT_EQ(ids.size(), 14u);
  for (const char* name :
       {"autostart", "core", "core:app", "core:event", "core:image", "core:menu", "core:path",
        "core:resources", "core:tray", "core:webview", "core:window", "dialog", "global-shortcut",
        "notification", "opener", "process", "updater", "window-state"}) {
    EXPECT_EQ(rules.manifests.count(name), 1u) << name;
  }
}

// Duplicate entries are kept, so "L main capture" appears twice where two grants name the same
// windows.
TEST_F(Grants, ListTheSharedKeysInOrder) {
  using V = std::vector<std::string>;
  const V capture{"L main capture", "L main capture", "W main capture"};
  EXPECT_EQ(grants_of(rules, "capture-context"), capture);
  EXPECT_EQ(grants_of(rules, "capture-done"), capture);
  EXPECT_EQ(grants_of(rules, "page-alive"), capture);
  EXPECT_EQ(grants_of(rules, "set-presence"), (V{"L main", "W main"}));
  EXPECT_EQ(grants_of(rules, "get-presence"), (V{"L now-pill"}));
  EXPECT_EQ(grants_of(rules, "pill-done"), (V{"L now-pill"}));
  EXPECT_EQ(
      grants_of(rules, "plugin:event|listen"),
      (V{"L main capture", "L main capture", "L now-pill", "L main capture", "W main capture"}));
  EXPECT_EQ(grants_of(rules, "plugin:event|emit"), (V{"L main capture", "L main capture"}));
  EXPECT_EQ(grants_of(rules, "plugin:window|start_dragging"), (V{"L main capture", "L now-pill"}));
  // capture-selection has no key at all, which is why every call to it in the table below is
  // refused.
  EXPECT_EQ(rules.allowed.count("capture-selection"), 0u);
  const std::set<std::string> shared{
      "capture-context",     "capture-done",      "page-alive",
      "set-presence",        "get-presence",      "pill-done",
      "plugin:event|listen", "plugin:event|emit", "plugin:window|start_dragging"};
  // Every key outside the shared set must be a plugin command granted once, locally, to main and
  // capture; their count is 106.
  size_t others = 0;
  for (const auto& [key, list] : rules.allowed) {
    if (shared.count(key) != 0) continue;
    ++others;
    EXPECT_EQ(grants_of(rules, key), (V{"L main capture"})) << key;
    EXPECT_EQ(key.rfind("plugin:", 0), 0u) << key;
  }
  EXPECT_EQ(others, 106u);
}

// `rfind(group, 0) == 0` tests for a prefix; no key may start with any of these four plugin
// groups.
TEST_F(Grants, GrantNothingOfTheFacilitiesTheProgramKeepsToItself) {
  for (const auto& [key, list] : rules.allowed) {
    for (const char* group :
         {"plugin:autostart|", "plugin:dialog|", "plugin:notification|", "plugin:window-state|"}) {
      EXPECT_NE(key.rfind(group, 0), 0u) << key;
    }
  }
}

TEST(CapabilityResolution, UnknownPermissionIsAnError) {
  // The permission name does not exist in the core:window manifest, so resolution must fail and
  // name it in the message.
  fw::Capability capability{"c", {"main"}, true, {}, {"core:window:allow-fly"}};
  auto rules = fw::resolve_access_rules({}, {capability});
  ASSERT_FALSE(rules.ok());
  EXPECT_THAT(rules.error().message, ::testing::HasSubstr("core:window:allow-fly"));
}

// ---- Page calls through the real router ----

enum class Outcome { kRefused, kNotFound, kAnswered };

struct CallCase {
  const char* name;
  const char* window;
  // `page` selects the URL that `page_url` builds for the call.
  const char* page;  // "local", "web", "other-host", "other-scheme", "other-port"
  const char* command;
  const char* args;
  Outcome outcome;
};
// Lets gtest print a case by its name instead of dumping its raw fields.
void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.name;
}

std::string page_url(const std::string& window, const std::string& kind) {
  const std::string origin = build::kWebOrigin;
  const auto scheme_end = origin.find("://");
  const std::string scheme = origin.substr(0, scheme_end);
  const std::string authority = origin.substr(scheme_end + 3);
  const std::string host = authority.substr(0, authority.find(':'));
  if (kind == "local") return window == "now-pill" ? test::kPillPage : test::kLocalPage;
  if (kind == "web") return origin + "/today?tab=1#top";
  if (kind == "other-host") return scheme + "://elsewhere.example/today";
  if (kind == "other-scheme") return (scheme == "https" ? "http://" : "https://") + authority + "/";
  return scheme + "://" + host + ":1/";  // other port
}

// Setup builds main. The fixture adds capture, showing a web page, and now-pill, showing the pill
// page, so all three windows named in the grants exist.
class PageCalls : public ::testing::TestWithParam<CallCase> {
 protected:
  void SetUp() override {
    shell.start();
    shell.open_window("capture", test::web_page("/capture"));
    shell.open_window("now-pill", test::kPillPage);
  }
  ShellHarness shell;
};

TEST_P(PageCalls, AreAdmittedOrRefusedByWindowAndOrigin) {
  const CallCase& c = GetParam();
  auto reply = shell.call(c.window, page_url(c.window, c.page), c.command, fw::Json::parse(c.args));
  // The expected refusal is built from the command and the window with an empty `PageOrigin`. A
  // reply counts as refused only when its error matches this text exactly.
  const std::string refusal =
      fw::refusal_text(fw::AccessCheck{c.command, c.window, c.window, fw::PageOrigin{}});
  const bool refused = !reply.ok && reply.error == refusal;
  // Any other failed reply is neither refused nor not found, and kAnswered accepts it as long as
  // it is neither.
  const bool not_found =
      !reply.ok && reply.error == "command " + std::string(c.command) + " not found";
  switch (c.outcome) {
    case Outcome::kRefused:
      EXPECT_TRUE(refused) << (reply.ok ? "answered" : reply.error);
      // A refused call never reaches the program.
      EXPECT_FALSE(shell.app->try_state<SessionFlags>()->presence_reported.load());
      EXPECT_TRUE(shell.platform.window("capture")->visible);
      break;
    case Outcome::kNotFound:
      EXPECT_TRUE(not_found) << (reply.ok ? "answered" : reply.error);
      break;
    case Outcome::kAnswered:
      EXPECT_FALSE(refused || not_found) << reply.error;
      break;
  }
}

// One-letter outcome names keep each table row on a line.
constexpr auto R = Outcome::kRefused;
constexpr auto N = Outcome::kNotFound;
constexpr auto A = Outcome::kAnswered;
constexpr const char* kNone = "{}";
// Arguments for capture-done; `kListen` serves the event commands.
constexpr const char* kSaved = R"({"saved":false})";
constexpr const char* kListen = R"({"event":"capture-saved"})";

// Each case's name becomes the test name. The rows follow the grant lists above. unlisten is one
// of the single "L main capture" keys, so only local capture answers it. The now-pill window may
// listen and drag but not emit. Commands with no grant anywhere are refused, while granted plugin
// commands whose plugin is not registered give not found. "Pill-done" is refused, so matching is
// case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Table, PageCalls,
    ::testing::Values(
        CallCase{"SelectionLocalMain", "main", "local", "capture-selection", kNone, R},
        CallCase{"SelectionWebMain", "main", "web", "capture-selection", kNone, R},
        CallCase{"SelectionWebCapture", "capture", "web", "capture-selection", kNone, R},
        CallCase{"SelectionPill", "now-pill", "local", "capture-selection", kNone, R},
        CallCase{"SetPresenceWebMain", "main", "web", "set-presence", kNone, A},
        CallCase{"SetPresenceLocalMain", "main", "local", "set-presence", kNone, A},
        CallCase{"SetPresenceWebCapture", "capture", "web", "set-presence", kNone, R},
        CallCase{"SetPresenceLocalCapture", "capture", "local", "set-presence", kNone, R},
        CallCase{"SetPresencePill", "now-pill", "local", "set-presence", kNone, R},
        CallCase{"GetPresenceWebMain", "main", "web", "get-presence", kNone, R},
        CallCase{"PillDoneWebMain", "main", "web", "pill-done", kNone, R},
        CallCase{"PillDoneLocalMain", "main", "local", "pill-done", kNone, R},
        CallCase{"GetPresencePill", "now-pill", "local", "get-presence", kNone, A},
        CallCase{"PillDonePill", "now-pill", "local", "pill-done", kNone, A},
        CallCase{"ContextWebMain", "main", "web", "capture-context", kNone, A},
        CallCase{"ContextWebCapture", "capture", "web", "capture-context", kNone, A},
        CallCase{"ContextLocalCapture", "capture", "local", "capture-context", kNone, A},
        CallCase{"ContextPill", "now-pill", "local", "capture-context", kNone, R},
        CallCase{"DoneWebMain", "main", "web", "capture-done", kSaved, A},
        CallCase{"DoneWebCapture", "capture", "web", "capture-done", kSaved, A},
        CallCase{"DoneLocalMain", "main", "local", "capture-done", kSaved, A},
        CallCase{"DonePill", "now-pill", "local", "capture-done", kSaved, R},
        CallCase{"AliveWebMain", "main", "web", "page-alive", kNone, A},
        CallCase{"AliveWebCapture", "capture", "web", "page-alive", kNone, A},
        CallCase{"AliveLocalMain", "main", "local", "page-alive", kNone, A},
        CallCase{"ListenWebMain", "main", "web", "plugin:event|listen", kListen, A},
        CallCase{"EmitWebMain", "main", "web", "plugin:event|emit", kListen, R},
        CallCase{"UnlistenWebMain", "main", "web", "plugin:event|unlisten", kListen, R},
        CallCase{"EmitLocalMain", "main", "local", "plugin:event|emit", kListen, A},
        CallCase{"UnlistenLocalCapture", "capture", "local", "plugin:event|unlisten", kListen, A},
        CallCase{"ListenPill", "now-pill", "local", "plugin:event|listen", kListen, A},
        CallCase{"EmitPill", "now-pill", "local", "plugin:event|emit", kListen, R},
        CallCase{"UnlistenPill", "now-pill", "local", "plugin:event|unlisten", kListen, R},
        CallCase{"OtherHostMain", "main", "other-host", "capture-context", kNone, R},
        CallCase{"OtherHostSetPresence", "main", "other-host", "set-presence", kNone, R},
        CallCase{"OtherHostListen", "capture", "other-host", "plugin:event|listen", kListen, R},
        CallCase{"OtherSchemeMain", "main", "other-scheme", "page-alive", kNone, R},
        CallCase{"OtherSchemeCapture", "capture", "other-scheme", "capture-done", kSaved, R},
        CallCase{"OtherPortMain", "main", "other-port", "set-presence", kNone, R},
        CallCase{"PillDrags", "now-pill", "local", "plugin:window|start_dragging", kNone, A},
        CallCase{"PillHides", "now-pill", "local", "plugin:window|hide", kNone, R},
        CallCase{"LocalMainDrags", "main", "local", "plugin:window|start_dragging", kNone, A},
        CallCase{"WebMainDrags", "main", "web", "plugin:window|start_dragging", kNone, R},
        CallCase{"LocalMainHidesNotOffered", "main", "local", "plugin:window|hide", kNone, N},
        CallCase{"LocalMainExitNotOffered", "main", "local", "plugin:process|exit", kNone, N},
        CallCase{"LocalCaptureCheckNotOffered", "capture", "local", "plugin:updater|check", kNone,
                 N},
        CallCase{"LocalMainVersionNotOffered", "main", "local", "plugin:app|version", kNone, N},
        CallCase{"WebMainExit", "main", "web", "plugin:process|exit", kNone, R},
        CallCase{"WebCaptureCheck", "capture", "web", "plugin:updater|check", kNone, R},
        CallCase{"NotifyLocalMain", "main", "local", "plugin:notification|notify", kNone, R},
        CallCase{"DialogLocalCapture", "capture", "local", "plugin:dialog|message", kNone, R},
        CallCase{"NotifyPill", "now-pill", "local", "plugin:notification|notify", kNone, R},
        CallCase{"AutostartLocalMain", "main", "local", "plugin:autostart|enable", kNone, R},
        CallCase{"WindowStateLocalMain", "main", "local", "plugin:window-state|restore_state",
                 kNone, R},
        CallCase{"CaseDiffersLocalMain", "main", "local", "Pill-done", kNone, R}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
