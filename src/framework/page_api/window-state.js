// The "window-state" group of the page-side interface.
(() => {
  const api = window.__HARROWMINT__;
  if (!api) return;
  const invoke = api.core.invoke;
  const group = Object.freeze({
    saveWindowState: (args) => invoke('plugin:window-state|save_window_state', args || {}),
    restoreState: (args) => invoke('plugin:window-state|restore_state', args || {}),
  });
  Object.defineProperty(api.plugins, 'windowState', { value: group, enumerable: true });
})();
