// The "notification" group of the page-side interface.
(() => {
  const api = window.__HARROWMINT__;
  if (!api) return;
  const invoke = api.core.invoke;
  const group = Object.freeze({
    isPermissionGranted: (args) => invoke('plugin:notification|is_permission_granted', args || {}),
    requestPermission: (args) => invoke('plugin:notification|request_permission', args || {}),
    notify: (args) => invoke('plugin:notification|notify', args || {}),
  });
  Object.defineProperty(api.plugins, 'notification', { value: group, enumerable: true });
})();
