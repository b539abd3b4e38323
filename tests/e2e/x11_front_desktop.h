#pragma once

// The X11 desktop as the foreground-window contract sets it up: another program is another X
// connection of ours (the server tells clients apart by connection), whose window is made active
// by setting _NET_ACTIVE_WINDOW as a window manager would; it answers selection requests from a
// thread of its own. No Xlib here: its macros break GoogleTest's names.
#include <memory>
#include <string>

#include "contract/foreground_window_contract.h"
#include "framework/platform.h"

class OtherX11Client;
typedef struct _GtkWidget GtkWidget;

class X11FrontDesktop {
 public:
  X11FrontDesktop();
  ~X11FrontDesktop();

  std::unique_ptr<hm::fw::ForegroundWindowBackend> open();
  void front_none();
  void front_other(const hm::contract::FrontWindow& window);
  void front_ours();
  void own_selection(hm::contract::SelectionOwner owner, const std::string& bytes);

 private:
  void make_active(unsigned long window);

  std::unique_ptr<hm::fw::Platform> platform_ = hm::fw::create_default_platform();
  std::unique_ptr<OtherX11Client> front_;
  std::unique_ptr<OtherX11Client> behind_;
  GtkWidget* ours_ = nullptr;
};
