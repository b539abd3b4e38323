// The "autostart" group of the page-side interface.
(() => {
  const api = window.__HARROWMINT__;
  if (!api) return;
  const invoke = api.core.invoke;
  const group = Object.freeze({
    enable: (args) => invoke('plugin:autostart|enable', args || {}),
    disable: (args) => invoke('plugin:autostart|disable', args || {}),
    isEnabled: (args) => invoke('plugin:autostart|is_enabled', args || {}),
  });
  Object.defineProperty(api.plugins, 'autostart', { value: group, enumerable: true });
})();
