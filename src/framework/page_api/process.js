// The "process" group of the page-side interface.
(() => {
  const api = window.__HARROWMINT__;
  if (!api) return;
  const invoke = api.core.invoke;
  const group = Object.freeze({
    exit: (args) => invoke('plugin:process|exit', args || {}),
    restart: (args) => invoke('plugin:process|restart', args || {}),
  });
  Object.defineProperty(api.plugins, 'process', { value: group, enumerable: true });
})();
