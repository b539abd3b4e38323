// The "opener" group of the page-side interface.
(() => {
  const api = window.__HARROWMINT__;
  if (!api) return;
  const invoke = api.core.invoke;
  const group = Object.freeze({
    openUrl: (args) => invoke('plugin:opener|open_url', args || {}),
  });
  Object.defineProperty(api.plugins, 'opener', { value: group, enumerable: true });
})();
