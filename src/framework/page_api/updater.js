// The "updater" group of the page-side interface.
(() => {
  const api = window.__HARROWMINT__;
  if (!api) return;
  const invoke = api.core.invoke;
  const group = Object.freeze({
    check: (args) => invoke('plugin:updater|check', args || {}),
    downloadAndInstall: (args) => invoke('plugin:updater|download_and_install', args || {}),
  });
  Object.defineProperty(api.plugins, 'updater', { value: group, enumerable: true });
})();
