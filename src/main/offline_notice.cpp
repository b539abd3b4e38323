/*
 * Replaces a failed load of the web origin with the start page's offline notice; the navigation is
 * posted to the event loop and its failure is only logged.
 */
#include "main/offline_notice.h"

#include "config/build_config.h"
#include "framework/local_asset_url.h"
#include "framework/platform.h"
#include "framework/url.h"

namespace hm {

std::string offline_notice_url(std::string_view local_origin) {
  return fw::local_asset_url(local_origin, "index.html?offline");
}

bool show_offline_notice_on_failed_load(fw::App& app, fw::Window main, const std::string& url,
                                        fw::LoadFailure failure) {
  if (failure == fw::LoadFailure::kCancelled) return false;
  if (!fw::url_matches_pattern(url, std::string(build::kWebOrigin) + "/*")) return false;
  // After the engine has finished with the failed load, not from inside its report.
  app.loop().post([main, notice = offline_notice_url(app.platform().local_origin())]() mutable {
    fw::drop_error(main.navigate(notice), "the page before the failed load stays on screen");
  });
  return true;
}

}  // namespace hm
