// The "global-shortcut" group of the page-side interface.
(() => {
  const api = window.__HARROWMINT__;
  if (!api) return;
  const invoke = api.core.invoke;
  const group = Object.freeze({
    register: (args) => invoke('plugin:global-shortcut|register', args || {}),
    unregister: (args) => invoke('plugin:global-shortcut|unregister', args || {}),
    isRegistered: (args) => invoke('plugin:global-shortcut|is_registered', args || {}),
  });
  Object.defineProperty(api.plugins, 'globalShortcut', { value: group, enumerable: true });
})();
