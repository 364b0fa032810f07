// The bridge's relay in a WebView2 page, after page_api.js: carries requests
// to the application over the web view's message channel and the replies
// back. WebView2 has no script world of our own, so this runs beside the
// page's scripts and nothing here is trusted: the application reads who is
// asking from the message channel itself, never from these words.
//   to the application: {"document": <id>, "ticket": <n>, "request": "<request JSON>"}
//   to the page:        {"document": <id>, "ticket": <n>, "reply": "<reply JSON>"}
(() => {
  'use strict';
  const channel = window.chrome && window.chrome.webview;
  if (!channel) return;
  const REQUEST_EVENT = 'orvane:bridge-request';
  const REPLY_EVENT = 'orvane:bridge-reply';
  // Replies meant for an earlier document of this web view carry its id and are ignored.
  const documentId = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(16)).join('');
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const waiting = new Map();
  let lastTicket = 0;

  channel.addEventListener('message', (event) => {
    if (typeof event.data !== 'string') return;
    let reply;
    try {
      reply = parse(event.data);
    } catch {
      return;
    }
    if (reply === null || reply.document !== documentId || typeof reply.reply !== 'string') return;
    const settle = waiting.get(reply.ticket);
    if (!settle) return;
    waiting.delete(reply.ticket);
    settle(reply.reply);
  });

  // Sends one request (JSON text) and gives the reply (JSON text).
  function send(request) {
    return new Promise((resolve) => {
      const ticket = ++lastTicket;
      waiting.set(ticket, resolve);
      post(stringify({ document: documentId, ticket, request: String(request) }));
    });
  }

  document.addEventListener(REQUEST_EVENT, async (event) => {
    const request = event.detail;
    if (typeof request !== 'string') return;
    const reply = await send(request);
    document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: reply }));
  });

  Object.defineProperty(globalThis, 'orvaneRelay', { value: Object.freeze({ send }) });
})();
