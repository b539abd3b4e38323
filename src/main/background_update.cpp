#include "main/background_update.h"

#include <chrono>
#include <optional>
#include <vector>

#include "framework/update/body_collector.h"
#include "framework/update/updater.h"

namespace hm {
namespace {

// The whole installer file, or nothing.
std::optional<std::vector<uint8_t>> download(const fw::Updater& updater, const fw::Release& release,
                                             std::stop_token stop) {
  // The settings carry no extra headers, so the download asks for bytes itself.
  const std::vector<fw::HttpHeader> headers = {{"Accept", "application/octet-stream"}};
  auto client = updater.http_client();
  if (!client) return std::nullopt;
  fw::BodyCollector body(fw::kMaxPackageBytes, [](size_t, std::optional<uint64_t>) {
    // Progress is not shown.
  });
  const auto got = (*client)->get(release.url, headers, body, stop);
  if (body.status() != 0 && !body.success_status()) {
    // "Download request failed with status: <code> <reason>", which nobody sees.
    return std::nullopt;
  }
  if (!got || body.over_limit()) return std::nullopt;
  // The end of the download is not shown either.
  return std::move(body.body());
}

}  // namespace

void check_for_update_at_start(fw::AsyncRuntime& runtime, fw::WeakApp app) {
  using namespace std::chrono_literals;
  if (!runtime.sleep_for(10s)) return;  // quitting: no request is made
  const auto stop = fw::AsyncRuntime::current_stop_token();

  auto live = app.lock();
  if (!live) return;  // the program is ending
  auto updater = fw::Updater::build(*live);
  live.reset();
  if (!updater) return;  // dropped: no usable settings or facility this run
  auto checked = updater->check(stop);
  if (!checked || !*checked) return;  // dropped: no update, or the feed failed
  const fw::Release& release = **checked;

  auto package = download(*updater, release, stop);
  if (!package) return;                             // dropped: the download failed
  if (!updater->verify(*package, release)) return;  // dropped: not our release
  fw::drop_error(updater->install(*package), "the program runs on; next start tries again");
}

}  // namespace hm
