/*
 * Returns views of the embedded page-side scripts: the core interface first, then the plugin
 * scripts in alphabetical order of identifier.
 */
#include "config/page_api_scripts.h"

namespace hm::page_api {
// Generated from src/framework/page_api/ at build time.
extern const std::string_view kCore;
extern const std::string_view kAutostart;
extern const std::string_view kDialog;
extern const std::string_view kGlobalShortcut;
extern const std::string_view kNotification;
extern const std::string_view kOpener;
extern const std::string_view kProcess;
extern const std::string_view kUpdater;
extern const std::string_view kWindowState;
}  // namespace hm::page_api

namespace hm {

// Pages run these in vector order, so kCore has to stay first.
std::vector<std::string_view> page_api_scripts() {
  using namespace page_api;
  return {kCore,   kAutostart, kDialog,  kGlobalShortcut, kNotification,
          kOpener, kProcess,   kUpdater, kWindowState};
}

}  // namespace hm
