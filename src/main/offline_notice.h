#pragma once

#include <string>
#include <string_view>

#include "framework/app.h"
#include "framework/window.h"

namespace hm {

// The start page showing its offline notice at once ("Try again" loads the web app anew).
std::string offline_notice_url(std::string_view local_origin);

// The main window's answer to a failed top-level load: a load of the web origin that could not
// be made shows the start page's offline notice in place of the web engine's error page. A
// cancelled load, or an address of another origin, is left as it is. True when the notice takes
// the failed page's place. Main thread.
bool show_offline_notice_on_failed_load(fw::App& app, fw::Window main, const std::string& url,
                                        fw::LoadFailure failure);

}  // namespace hm
