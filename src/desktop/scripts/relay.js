// The bridge's relay, in an isolated script world that page scripts cannot
// reach: only this world has the message handler. It carries requests from
// page_api.js to the application and the replies back, and stamps each with
// the address this world sees, which the application checks against its own.
(() => {
  'use strict';
  const REQUEST_EVENT = 'orvane:bridge-request';
  const REPLY_EVENT = 'orvane:bridge-reply';
  const handler = window.webkit.messageHandlers.orvaneBridge;

  // Sends one request (JSON text) and gives the reply (JSON text).
  function send(request) {
    return handler.postMessage({ page: location.href, request });
  }

  function refusal(request, error) {
    let id = null;
    try {
      id = JSON.parse(request).id ?? null;
    } catch {}
    return JSON.stringify({ id, ok: false, error: String(error?.message ?? error) });
  }

  document.addEventListener(REQUEST_EVENT, async (event) => {
    const request = event.detail;
    if (typeof request !== 'string') return;
    let reply;
    try {
      reply = await send(request);
    } catch (error) {
      reply = refusal(request, error);
    }
    document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: String(reply) }));
  });

  globalThis.orvaneRelay = Object.freeze({ send });
})();
