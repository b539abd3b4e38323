// The page-side interface: one global object. Calls travel to the native side as DOM events
// that the backend's bridge (in a world of its own) stamps with the document's origin.
(() => {
  if (window.__HARROWMINT__) return;
  const REQUEST = 'harrowmint:ipc-request';
  const RESPONSE = 'harrowmint:ipc-response';
  const EVENT = 'harrowmint:event';
  const pending = new Map();
  const listeners = new Map();  // event name -> Map(id -> handler)
  let nextId = 1;

  document.addEventListener(RESPONSE, (e) => {
    let msg;
    try { msg = JSON.parse(e.detail); } catch (_) { return; }
    const p = pending.get(msg.id);
    if (!p) return;
    pending.delete(msg.id);
    if (msg.ok) p.resolve(msg.value); else p.reject(msg.error);
  });

  document.addEventListener(EVENT, (e) => {
    let msg;
    try { msg = JSON.parse(e.detail); } catch (_) { return; }
    const handlers = listeners.get(msg.event);
    if (!handlers) return;
    for (const handler of [...handlers.values()]) {
      try { handler(msg.payload); } catch (err) { setTimeout(() => { throw err; }); }
    }
  });

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      const detail = JSON.stringify({ id, command: String(command), args: args === undefined ? {} : args });
      document.dispatchEvent(new CustomEvent(REQUEST, { detail }));
    });
  }

  async function listen(event, handler) {
    const name = String(event);
    let handlers = listeners.get(name);
    const first = !handlers;
    if (first) {
      await invoke('plugin:event|listen', { event: name });
      handlers = listeners.get(name) || new Map();
      listeners.set(name, handlers);
    }
    const id = nextId++;
    handlers.set(id, handler);
    return () => {
      const current = listeners.get(name);
      if (!current || !current.delete(id) || current.size > 0) return;
      listeners.delete(name);
      // Pages that may not unlisten simply stop handling the event.
      invoke('plugin:event|unlisten', { event: name }).catch(() => {});
    };
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload });
  }

  function startDragging() {
    return invoke('plugin:window|start_dragging', {});
  }

  // A primary-button press on an element marked as a drag region moves the window.
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    if (!e.target.hasAttribute('data-harrowmint-drag-region')) return;
    e.preventDefault();
    startDragging().catch(() => {});
  }, true);

  Object.defineProperty(window, '__HARROWMINT__', {
    value: Object.freeze({
      core: Object.freeze({ invoke }),
      event: Object.freeze({ listen, emit }),
      window: Object.freeze({ startDragging }),
      plugins: {},  // plugin groups add themselves here
    }),
    writable: false,
    configurable: false,
  });
})();
