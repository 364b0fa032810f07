// The page's side of the bridge, in the page's own script world:
//   window.orvane.invoke(module, operation, args) -> Promise
// It only passes requests to the relay in the bridge's isolated world (relay.js)
// as DOM events, and settles each promise from the reply with the same id.
// Nothing here is trusted: who asks is decided by the application itself.
(() => {
  'use strict';
  const REQUEST_EVENT = 'orvane:bridge-request';
  const REPLY_EVENT = 'orvane:bridge-reply';
  // Taken before any page script runs, so that a page replacing them breaks only itself.
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(document);
  const Custom = CustomEvent;
  const pending = new Map();
  let lastId = 0;

  document.addEventListener(REPLY_EVENT, (event) => {
    let reply;
    try {
      reply = parse(event.detail);
    } catch {
      return;
    }
    const waiting = pending.get(reply?.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if (reply.ok === true) waiting.resolve(reply.value);
    else waiting.reject(new Error(String(reply.error ?? 'the request failed')));
  });

  function invoke(module, operation, args = {}) {
    return new Promise((resolve, reject) => {
      const id = ++lastId;
      let request;
      try {
        request = stringify({ id, module: String(module), operation: String(operation), args });
      } catch (error) {
        reject(new Error(`the arguments cannot be sent: ${error.message}`));
        return;
      }
      pending.set(id, { resolve, reject });
      dispatch(new Custom(REQUEST_EVENT, { detail: request }));
    });
  }

  Object.defineProperty(window, 'orvane', { value: Object.freeze({ invoke }), enumerable: true });
})();
