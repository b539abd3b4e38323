// The "dialog" group of the page-side interface.
(() => {
  const api = window.__HARROWMINT__;
  if (!api) return;
  const invoke = api.core.invoke;
  const group = Object.freeze({
    ask: (args) => invoke('plugin:dialog|ask', args || {}),
    message: (args) => invoke('plugin:dialog|message', args || {}),
  });
  Object.defineProperty(api.plugins, 'dialog', { value: group, enumerable: true });
})();
