/*
 * Runs the application: AppCore owns the platform, context, plugins, windows and trays behind one
 * mutex, and App, Tray and Window are shared handles to it. Work that touches native objects is
 * carried to the main thread through the event loop, mostly with call_on_main, which hands back
 * the task's result. A page call enters through route_page_call, passes the access gate and an
 * argument-shape check, and goes to a built-in core command, a plugin or the program's handler.
 * AppBuilder sets up plugins in order; run posts the setup hook before the loop starts.
 */
#include "framework/app.h"

#include <exception>
#include <iostream>

#include "framework/app_core.h"
#include "framework/command_args.h"
#include "framework/core_commands.h"
#include "framework/main_thread.h"

namespace hm::fw {

// ---- TrayCore / Tray ----

void TrayCore::on_menu_item(const std::string& item_id) {
  // On the main thread through the loop, once the backend's own handling has returned.
  loop_.post([app = app_, handler = handler_, item_id] {
    // The application is held weakly here; a menu click after it is gone, or with no handler set,
    // is dropped.
    auto live = app.lock();
    if (!live || !handler) return;
    App handle = live->handle();
    handler(handle, item_id);
  });
}

const std::string& Tray::id() const {
  return core_->id();
}

namespace {
template <class F>
Result<void> with_tray(const std::shared_ptr<TrayCore>& core, F&& fn) {
  // Each tray call is carried to the main thread; the lambda shares ownership of the core, so it
  // stays alive until the call runs.
  return call_on_main(core->loop(), [core, fn = std::forward<F>(fn)]() -> Result<void> {
    TrayBackend* backend = core->backend();
    // A tray with no backend answers kNotFound rather than calling through a null pointer.
    if (backend == nullptr) return Error::make(errc::kNotFound, "the tray icon is gone");
    return fn(*backend);
  });
}
}  // namespace

Result<void> Tray::set_menu(Menu menu) {
  return with_tray(core_, [menu = std::move(menu)](TrayBackend& b) { return b.set_menu(menu); });
}
Result<void> Tray::set_tooltip(std::string tooltip) {
  return with_tray(core_, [t = std::move(tooltip)](TrayBackend& b) { return b.set_tooltip(t); });
}
Result<void> Tray::set_title(std::string title) {
  return with_tray(core_, [t = std::move(title)](TrayBackend& b) { return b.set_title(t); });
}

// ---- AppCore ----

AppCore::AppCore(Platform& p, AppContext ctx, App::CommandHandler handler,
                 AppBuilder::SetupHook setup)
    : platform(p),
      context(std::move(ctx)),
      runtime(p.clock()),
      handler_(std::move(handler)),
      setup_(std::move(setup)) {}

AppCore::~AppCore() = default;

Result<void> AppCore::setup_plugin(std::unique_ptr<Plugin> plugin) {
  // The raw pointer is kept because the unique pointer moves into plugins_. The plugin is
  // registered before its setup runs, so it is listed during its own setup and stays registered if
  // setup fails. Setup itself runs after the lock is released.
  Plugin* raw = plugin.get();
  {
    std::lock_guard lock(mutex_);
    plugins_.push_back(std::move(plugin));
  }
  App app = handle();
  if (auto r = raw->setup(app); !r) {
    // A hand-over to a running instance passes through unchanged so callers can tell it apart; any
    // other failure is wrapped with the plugin's identifier.
    if (r.error().code == errc::kHandedOver) return r.error();
    return Error::make(errc::kSetup, "failed to set up plugin " + std::string(raw->identifier()) +
                                         ": " + r.error().message);
  }
  return ok();
}

std::vector<Plugin*> AppCore::plugin_list() const {
  std::lock_guard lock(mutex_);
  std::vector<Plugin*> list;
  for (const auto& p : plugins_)
    list.push_back(p.get());
  return list;
}

Plugin* AppCore::find_plugin(std::string_view identifier) const {
  std::lock_guard lock(mutex_);
  for (const auto& p : plugins_) {
    if (p->identifier() == identifier) return p.get();
  }
  return nullptr;
}

std::shared_ptr<WindowCore> AppCore::find_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<WindowCore>> AppCore::window_list() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<WindowCore>> list;
  for (const auto& [label, w] : windows_)
    list.push_back(w);
  return list;
}

void AppCore::add_window(std::shared_ptr<WindowCore> window) {
  std::lock_guard lock(mutex_);
  windows_[window->label()] = std::move(window);
}

void AppCore::window_destroyed(const std::string& label) {
  std::shared_ptr<WindowCore> gone;  // released after the lock
  // Locals are destroyed in reverse order, so this lock_guard unlocks before `gone` drops what may
  // be the last reference to the window.
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) {
    gone = std::move(it->second);
    windows_.erase(it);
  }
}

std::shared_ptr<TrayCore> AppCore::find_tray(std::string_view id) const {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

void AppCore::add_tray(std::shared_ptr<TrayCore> tray) {
  std::lock_guard lock(mutex_);
  trays_[tray->id()] = std::move(tray);
}

void AppCore::route_page_call(WindowCore& window, PageCall call) {
  Responder responder(std::move(call.reply));
  // The window label serves as both the window and the web-view label; the origin is classified
  // from the page URL against the platform's local origin.
  InvokeRequest request{window.label(), window.label(),
                        classify_page(call.page_url, platform.local_origin()),
                        std::move(call.command), std::move(call.args)};
  // The gate runs before the argument check, so a refused command gets the refusal text whatever
  // its arguments.
  auto admitted = check_access(
      context.access_rules,
      AccessCheck{request.command, request.window_label, request.webview_label, request.origin});
  if (!admitted) {
    responder.reject(admitted.error().message);
    return;
  }
  // Every command reads its arguments by key, so arguments of any other shape are refused here,
  // before any command's body, whoever handles it.
  if (!request.args.is_object()) {
    responder.reject(arguments_not_object(request).text());
    return;
  }
  // Any exception from a command becomes a rejection, carrying its message when it is a
  // std::exception, so none leaves route_page_call.
  try {
    dispatch(request, responder);
  } catch (const std::exception& e) {
    responder.reject(e.what());
  } catch (...) {
    responder.reject("the command failed");
  }
}

bool AppCore::page_may_call(const WindowCore& window, const std::string& command_key) {
  // The same gate as route_page_call, judged against the window's current page origin, for callers
  // that need only a yes or no.
  const AccessCheck check{command_key, window.label(), window.label(), window.page_origin()};
  return check_access(context.access_rules, check).ok();
}

void AppCore::dispatch(const InvokeRequest& request, Responder& responder) {
  const std::string not_found = "command " + request.command + " not found";
  App app = handle();
  const std::string& key = request.command;
  // Routes by key: "plugin:event|listen" has its bar at 12, so the group is key.substr(7, 5) =
  // "event" (7 skips "plugin:") and the command is "listen". A plugin key without a bar is not
  // found.
  if (key.rfind("plugin:", 0) == 0) {
    const auto bar = key.find('|');
    if (bar == std::string::npos) return responder.reject(not_found);
    const std::string group = key.substr(7, bar - 7);
    const std::string command = key.substr(bar + 1);
    bool handled = false;
    // Built-in core commands are tried first; only when that lookup yields no value does the
    // plugin whose identifier equals the group get the call.
    if (auto builtin = handle_core_command(app, request, group, command, responder)) {
      handled = *builtin;
    } else if (Plugin* plugin = find_plugin(group)) {
      handled = plugin->handle_command(app, request, command, responder);
    }
    if (!handled) responder.reject(not_found);
    return;
  }
  // Non-plugin keys go to the program's handler; a missing handler or a false return means not
  // found.
  if (!handler_ || !handler_(app, request, responder)) responder.reject(not_found);
}

// ---- App ----

StateRegistry& App::states() const {
  return core_->states;
}
AsyncRuntime& App::runtime() const {
  return core_->runtime;
}
Clock& App::clock() const {
  return core_->platform.clock();
}
EventLoop& App::loop() const {
  return core_->platform.event_loop();
}
Platform& App::platform() const {
  return core_->platform;
}
const AppContext& App::context() const {
  return core_->context;
}

std::filesystem::path App::app_config_dir() const {
  return core_->platform.config_home() / core_->context.config.identifier;
}

Result<Window> App::create_window(WindowConfig config) {
  auto core = core_;
  // The duplicate-label check and the registration both run on the main thread. The window is
  // registered only once its native side is built, and plugins hear of it after that.
  return call_on_main(loop(), [core, config = std::move(config)]() -> Result<Window> {
    if (core->find_window(config.label)) {
      return Error::make(errc::kPlatform,
                         "a window labelled \"" + config.label + "\" already exists");
    }
    auto window = std::make_shared<WindowCore>(config.label, core->platform.event_loop(),
                                               core->platform.local_origin(), core);
    if (auto built = build_native_window(core->platform, window, config); !built) {
      return built.error();
    }
    core->add_window(window);
    Window handle(window);
    App app = core->handle();
    for (Plugin* plugin : core->plugin_list())
      plugin->on_window_created(app, handle);
    return handle;
  });
}

std::optional<Window> App::get_window(std::string_view label) const {
  if (auto w = core_->find_window(label)) return Window(w);
  return std::nullopt;
}

std::vector<Window> App::windows() const {
  std::vector<Window> list;
  for (auto& w : core_->window_list())
    list.emplace_back(w);
  return list;
}

Result<std::optional<Monitor>> App::primary_monitor() {
  auto core = core_;
  return call_on_main(loop(), [core] { return core->platform.primary_monitor(); });
}

Result<std::vector<Monitor>> App::available_monitors() {
  auto core = core_;
  return call_on_main(loop(), [core] { return core->platform.available_monitors(); });
}

Result<std::optional<Monitor>> App::monitor_from_point(PhysicalPosition point) {
  // The first monitor whose bounds contain the point wins; a point off every monitor gives an
  // empty optional, not an error.
  auto monitors = available_monitors();
  if (!monitors) return monitors.error();
  for (const auto& m : *monitors) {
    if (m.bounds.contains(point)) return std::optional<Monitor>(m);
  }
  return std::optional<Monitor>();
}

Result<PhysicalPosition> App::cursor_position() {
  auto core = core_;
  return call_on_main(loop(), [core] { return core->platform.cursor_position(); });
}

Result<void> App::emit(const std::string& event, const Json& payload) {
  auto core = core_;
  auto send = [core, event, payload]() -> Result<void> {
    Result<void> first;
    for (auto& window : core->window_list()) {
      if (window->native() == nullptr || !window->listens(event)) continue;
      // Delivery continues past a failure; `first` keeps the earliest error, so if two windows
      // fail, the one earlier in the list supplies the result.
      if (auto r = window->native()->deliver_event(event, payload); !r && first) first = r;
    }
    return first;
  };
  // On the main thread delivery happens at once and its error is returned; from another thread it
  // is posted and ok is returned immediately.
  if (loop().is_main_thread()) return send();
  // Not waited for: an event is fire-and-forget for other threads.
  loop().post([send] { drop_error(send(), "delivery failures surface only on the main thread"); });
  return ok();
}

Result<void> App::emit_if_window_exists(std::string_view label, const std::string& event,
                                        const Json& payload) {
  // The check only gates the send: when the window exists, the event still goes to every listening
  // window, not just to `label`.
  if (!get_window(label)) return ok();
  return emit(event, payload);
}

Result<Tray> App::build_tray(TrayConfig config, MenuHandler on_menu) {
  auto core = core_;
  return call_on_main(
      loop(),
      [core, config = std::move(config), on_menu = std::move(on_menu)]() mutable -> Result<Tray> {
        // The tray is registered only after the platform has created its backend, so a failed
        // creation leaves no entry behind.
        auto tray = std::make_shared<TrayCore>(config.id, core->platform.event_loop(), core,
                                               std::move(on_menu));
        auto backend = core->platform.create_tray(config, *tray);
        if (!backend) return backend.error();
        tray->attach(std::move(backend).value());
        core->add_tray(tray);
        return Tray(tray);
      });
}

std::optional<Tray> App::tray_by_id(std::string_view id) const {
  if (auto t = core_->find_tray(id)) return Tray(t);
  return std::nullopt;
}

Result<void> App::add_plugin(std::unique_ptr<Plugin> plugin) {
  auto core = core_;
  // The move-only plugin is wrapped in a shared pointer so that the lambda carrying it can be
  // copied.
  auto shared =
      std::shared_ptr<std::unique_ptr<Plugin>>(new std::unique_ptr<Plugin>(std::move(plugin)));
  return call_on_main(loop(), [core, shared] { return core->setup_plugin(std::move(*shared)); });
}

void App::exit(int status) {
  auto core = core_;
  run_on_main(loop(), [core, status] {
    // The exiting flag turns repeated exit calls into no-ops, so the plugins' exit hooks run once.
    if (core->exiting) return;
    core->exiting = true;
    App app = core->handle();
    for (Plugin* plugin : core->plugin_list())
      plugin->on_exit(app);
    core->platform.event_loop().quit(status);
  });
}

int App::run() {
  auto core = core_;
  // The setup hook is posted before the loop starts, so it runs as soon as the loop is running; an
  // empty hook is skipped.
  loop().post([core] {
    auto setup = core->take_setup();
    if (!setup) return;
    App app = core->handle();
    Result<void> r = ok();
    try {
      r = setup(app);
    } catch (const std::exception& e) {
      r = Error::make(errc::kSetup, e.what());
    }
    // A failing hook, whether through an error or a std::exception, is printed and ends the loop
    // with status 101.
    if (!r) {
      std::cerr << "error while running the setup hook: " << r.error().message << std::endl;
      core->platform.event_loop().quit(101);
    }
  });
  const int status = loop().run();
  // Background work ends with the loop; a task still holding the application would otherwise
  // tear it down on its own thread.
  runtime().stop(std::chrono::milliseconds(500));
  return status;
}

// ---- AppBuilder ----

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(App::CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Result<App> AppBuilder::build(Platform& platform, AppContext context) {
  auto core = std::make_shared<AppCore>(platform, std::move(context), std::move(handler_),
                                        std::move(setup_));
  // The backend is prepared before any plugin. The first plugin that fails aborts the build, and
  // later plugins are not set up.
  if (auto r = platform.init(core->context); !r) return r.error();
  for (auto& plugin : plugins_) {
    if (auto r = core->setup_plugin(std::move(plugin)); !r) return r.error();
  }
  plugins_.clear();
  return core->handle();
}

}  // namespace hm::fw
