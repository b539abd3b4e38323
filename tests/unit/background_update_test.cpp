/*
 * Tests the start-up update check end to end on the fake platform. The updater plugin is built
 * from the generated context, with a test feed address and a freshly generated signing key. The
 * check task waits 10 s of virtual time, fetches the manifest, then downloads and verifies the
 * package. On success it starts the installer and asks the loop to quit with status 0. Each
 * failure row breaks one step and expects no stderr output, no installer and no quit, after one or
 * two requests.
 */
#include "main/background_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "config/generated_context.h"
#include "fake/fake_platform.h"
#include "framework/app.h"
#include "framework/plugins/updater_plugin.h"
#include "framework/update/updater.h"
#include "minisign_signer.h"

namespace hm {
extern const fw::EmbeddedAssetTable EMBEDDED_ASSETS;
namespace {

using namespace std::chrono_literals;

constexpr const char* kEndpoint = "https://feed.test/latest.json";
constexpr const char* kPackageUrl = "https://feed.test/harrowmint-0.1.14.run";
// The package body: signatures are made over these bytes, and serve() answers the package address
// with them by default.
const std::string kPackage = "#!/bin/sh\necho installing 0.1.14\n";

std::string manifest(const std::string& version, const std::string& signature,
                     const std::string& key = "linux-x86_64-run",
                     const std::string& package_url = kPackageUrl) {
  // A manifest with a single platform entry under key; the success test shows that the default key
  // is the one the updater picks, so another key leaves no matching entry.
  fw::Json m = {{"version", version},
                {"pub_date", "2026-12-13T22:50:12Z"},
                {"platforms", {{key, {{"url", package_url}, {"signature", signature}}}}}};
  return m.dump();
}

// The program's updater on the in-memory backend, with a feed and key made by the test.
class BackgroundUpdate : public ::testing::Test {
 public:
  // The endpoint and public key go into the updater's plugin settings before the context is moved
  // into build().
  void SetUp() override {
    auto made = generated_context(EMBEDDED_ASSETS);
    ASSERT_TRUE(made.ok());
    fw::AppContext context = std::move(made).value();
    auto& settings = context.config.plugin_settings["updater"];
    settings["endpoints"] = fw::Json::array({kEndpoint});
    settings["pubkey"] = test::base64_text(key.public_key_file());
    fw::AppBuilder builder;
    builder.plugin(std::make_unique<fw::UpdaterPlugin>());
    auto built = builder.build(platform, std::move(context));
    ASSERT_TRUE(built.ok()) << built.error().message;
    app.emplace(*built);
  }

  // Signs kPackage with the fixture key; options such as the trusted comment let a row sign a
  // version that differs from the manifest.
  std::string signature(const test::SignOptions& options = {}) const {
    return test::base64_text(test::signature_file(key, test::bytes_of(kPackage), options));
  }

  // A default package (status 200, empty body, no transport error) is filled with kPackage, so
  // rows that only change the manifest need not pass one.
  void serve(const std::string& manifest_body, fake::FakeResponse package = {}) {
    platform.update_feed.answer(kEndpoint, {200, {}, manifest_body});
    if (package.body.empty() && package.status == 200 && !package.transport_error) {
      package.body = kPackage;
    }
    platform.update_feed.answer(kPackageUrl, package);
  }

  // Runs the task through its 10 s wait to its end.
  void run_task() {
    // Holds the clock 1 ms before the 10 s deadline to check that no request has been made yet. It
    // then releases that last millisecond, waits in real time for the worker to end, and runs
    // whatever the task left pending on the loop before the checks read it.
    auto& clock = platform.virtual_clock();
    app->runtime().spawn(
        [&r = app->runtime(), w = fw::WeakApp(*app)] { check_for_update_at_start(r, w); });
    ASSERT_TRUE(clock.wait_for_sleepers(1));
    clock.advance(9999ms);
    ASSERT_TRUE(clock.wait_for_sleepers(1));
    EXPECT_TRUE(platform.update_feed.requests().empty()) << "no request before 10 s";
    clock.advance(1ms);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (app->runtime().running_tasks() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);  // real time: waits for the worker, not for the clock
    // A task still running after 10 s of real time fails here, instead of letting later checks
    // read a half-done state.
    ASSERT_EQ(app->runtime().running_tasks(), 0u);
    platform.loop.run_pending();
  }

  std::vector<std::string> requested_urls() const {
    std::vector<std::string> urls;
    for (const auto& r : platform.update_feed.requests())
      urls.push_back(r.url);
    return urls;
  }

  // A new key for each fixture, so signatures made in one test never verify under another test's
  // key.
  test::SigningKey key = test::SigningKey::generate();
  fake::FakePlatform platform;
  // Declared last, so it is destroyed first, before the platform it was built on.
  std::optional<fw::App> app;
};

// Returns the first header whose name matches exactly, with case counting, or nothing.
std::optional<std::string> header(const fake::FakeRequest& r, const std::string& name) {
  for (const auto& h : r.headers)
    if (h.name == name) return h.value;
  return std::nullopt;
}

TEST_F(BackgroundUpdate, GoodReleaseStartsTheVerifiedInstallerAndEndsWithStatus0) {
  // The trusted comment names version 0.1.14, the same as the manifest; the manifest's leading v
  // is accepted as that version.
  serve(manifest("v0.1.14", signature({.trusted_comment = "file:a.run\tversion:0.1.14"})));
  run_task();
  const auto requests = platform.update_feed.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].url, kEndpoint);
  EXPECT_EQ(header(requests[0], "Accept"), "application/json");
  EXPECT_EQ(requests[1].url, kPackageUrl);
  EXPECT_EQ(header(requests[1], "Accept"), "application/octet-stream");
  EXPECT_FALSE(requests[0].user_agent.empty());
  EXPECT_EQ(requests[1].user_agent, requests[0].user_agent);
  const auto started = platform.update_feed.started_installers();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(std::string(started[0].begin(), started[0].end()), kPackage);
  EXPECT_TRUE(platform.loop.quit_requested());
  EXPECT_EQ(platform.loop.status(), 0);
}

// One failure row: arrange sets up the fake feed, and downloads says whether the package address
// is requested after the manifest (two requests) or not (one).
struct Outcome {
  const char* name;
  void (*arrange)(BackgroundUpdate&);
  bool downloads;
};

class BackgroundUpdateFailure : public BackgroundUpdate,
                                public ::testing::WithParamInterface<Outcome> {};

const Outcome kOutcomes[] = {
    {"NoContent",
     [](BackgroundUpdate& t) {
       // A 204 with an empty body offers no update.
       t.platform.update_feed.answer(kEndpoint, {204, {}, ""});
     },
     false},
    {"SameVersion", [](BackgroundUpdate& t) { t.serve(manifest("0.1.13", t.signature())); }, false},
    {"OlderVersion", [](BackgroundUpdate& t) { t.serve(manifest("0.1.12", t.signature())); },
     false},
    {"NoEntryForThisPlatform",
     [](BackgroundUpdate& t) { t.serve(manifest("0.1.14", t.signature(), "windows-x86_64-nsis")); },
     false},
    {"FeedAnswers500",
     [](BackgroundUpdate& t) {
       t.platform.update_feed.answer(kEndpoint, {500, {}, "oops"});
     },
     false},
    {"FeedUnreachable", [](BackgroundUpdate&) {}, false},
    {"ManifestTooLarge",
     [](BackgroundUpdate& t) {
       // The manifest is followed by kMaxManifestBytes spaces, so the body is over the limit even
       // though its JSON is still valid.
       t.platform.update_feed.answer(
           kEndpoint,
           {200, {}, manifest("0.1.14", t.signature()) + std::string(fw::kMaxManifestBytes, ' ')});
       t.platform.update_feed.chunk_bytes = 64 * 1024;
     },
     false},
    {"DownloadNotFound",
     [](BackgroundUpdate& t) {
       t.serve(manifest("0.1.14", t.signature()), {404, {}, "not here"});
     },
     true},
    {"DownloadBroken",
     [](BackgroundUpdate& t) {
       t.serve(manifest("0.1.14", t.signature()),
               {200, {}, "", fw::Error::make(fw::errc::kPlatform, "connection reset")});
     },
     true},
    {"PackageAnnouncedTooLarge",
     [](BackgroundUpdate& t) {
       // The announced Content-Length is one byte over kMaxPackageBytes while the real body is
       // small, so the refusal must come from the announced size.
       t.serve(manifest("0.1.14", t.signature()),
               {200, {{"Content-Length", std::to_string(fw::kMaxPackageBytes + 1)}}, kPackage});
     },
     true},
    {"SignedByAnotherKey",
     [](BackgroundUpdate& t) {
       // A signature from a fresh key that the updater was never given.
       const auto other = test::SigningKey::generate();
       t.serve(manifest("0.1.14",
                        test::base64_text(test::signature_file(other, test::bytes_of(kPackage)))));
     },
     true},
    {"SignedVersionDiffers",
     [](BackgroundUpdate& t) {
       // The signature matches the bytes, but its trusted comment names 0.1.15 while the manifest
       // says 0.1.14.
       t.serve(manifest("0.1.14", t.signature({.trusted_comment = "file:a\tversion:0.1.15"})));
     },
     true},
    // Refused by the framework's client, whatever the backend: nothing is asked of that address.
    {"PackageAddressWithoutTransportSecurity",
     [](BackgroundUpdate& t) {
       const std::string plain = "http://feed.test/harrowmint-0.1.14.run";
       t.serve(manifest("0.1.14", t.signature(), "linux-x86_64-run", plain));
       // The plain address has an answer ready, so a single request in total shows that the client
       // refused it, not that the fake had no reply.
       t.platform.update_feed.answer(plain, {200, {}, kPackage});
     },
     false},
    {"DownloadRedirectedToAPlainAddress",
     [](BackgroundUpdate& t) {
       const std::string plain = "http://feed.test/harrowmint-0.1.14.run";
       // The HTTPS download answers 302 to an http address; only two requests are expected, so the
       // redirect must not be followed.
       t.serve(manifest("0.1.14", t.signature()), {302, {{"Location", plain}}, ""});
       t.platform.update_feed.answer(plain, {200, {}, kPackage});
     },
     true},
    {"InstallerCannotStart",
     [](BackgroundUpdate& t) {
       t.serve(manifest("0.1.14", t.signature()));
       // The package verifies, but launching it fails, so no installer may be recorded as started.
       t.platform.update_feed.launch_error = fw::Error::make(fw::errc::kPlatform, "noexec");
     },
     true},
};

// Capturing stderr around run_task checks that every failure ends without printing anything.
TEST_P(BackgroundUpdateFailure, EndsQuietlyAndTheProgramRunsOn) {
  GetParam().arrange(*this);
  ::testing::internal::CaptureStderr();
  run_task();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const auto urls = requested_urls();
  ASSERT_FALSE(urls.empty());
  EXPECT_EQ(urls[0], kEndpoint);
  EXPECT_EQ(urls.size(), GetParam().downloads ? 2u : 1u);
  EXPECT_TRUE(platform.update_feed.started_installers().empty());
  EXPECT_FALSE(platform.loop.quit_requested());
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundUpdateFailure, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackgroundUpdate, EndpointWithoutTransportSecurityIsNeverAsked) {
  // Rebuild with a plain-HTTP endpoint: getting the updater fails before any request.
  app.reset();
  auto made = generated_context(EMBEDDED_ASSETS);
  ASSERT_TRUE(made.ok());
  fw::AppContext context = std::move(made).value();
  auto& settings = context.config.plugin_settings["updater"];
  settings["endpoints"] = fw::Json::array({"http://feed.test/latest.json"});
  settings["pubkey"] = test::base64_text(key.public_key_file());
  fw::AppBuilder builder;
  builder.plugin(std::make_unique<fw::UpdaterPlugin>());
  fake::FakePlatform other;
  auto built = builder.build(other, std::move(context));
  ASSERT_TRUE(built.ok());
  // An answer is ready for the plain endpoint, so an empty request list comes from the updater
  // refusing the address, not from an unreachable feed.
  other.update_feed.answer("http://feed.test/latest.json", {204, {}, ""});
  built->runtime().spawn(
      [&r = built->runtime(), w = fw::WeakApp(*built)] { check_for_update_at_start(r, w); });
  ASSERT_TRUE(other.virtual_clock().wait_for_sleepers(1));
  other.virtual_clock().advance(10s);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (built->runtime().running_tasks() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);  // real time: waits for the worker, not for the clock
  // Only a task that has ended can show that it never asked.
  ASSERT_EQ(built->runtime().running_tasks(), 0u) << "the task did not end";
  EXPECT_TRUE(other.update_feed.requests().empty());
  EXPECT_FALSE(other.loop.quit_requested());
}

}  // namespace
}  // namespace hm
