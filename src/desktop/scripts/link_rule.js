// The link rule, in the bridge's isolated world after relay.js: a click that
// the page left alone, made with the primary button and without Meta or Alt,
// on a link with an address, that asks for a new window (target "_blank", Ctrl
// or Shift) to an http, https, mailto or tel address, is cancelled here and
// the address is handed to the application to open. Every other click is left
// to the web view.
(() => {
  'use strict';
  const OPENED_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  const XLINK = 'http://www.w3.org/1999/xlink';
  const relay = globalThis.orvaneRelay;
  let lastId = 0;

  // The clicked element itself or the closest enclosing element named A, in any case (SVG's <a> too).
  function nearestAnchor(event) {
    for (const node of event.composedPath()) {
      if (node.nodeType === Node.ELEMENT_NODE && node.tagName.toUpperCase() === 'A') return node;
    }
    return null;
  }

  function addressOf(anchor) {
    return anchor.getAttribute('href') || anchor.getAttributeNS(XLINK, 'href') || '';
  }

  function asksForNewWindow(anchor, event) {
    return (anchor.getAttribute('target') ?? '').toLowerCase() === '_blank' || event.ctrlKey || event.shiftKey;
  }

  // The absolute address to open for this click, or null to leave it alone.
  function addressToOpen(event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return null;
    const anchor = nearestAnchor(event);
    const address = anchor && addressOf(anchor);
    if (!address || !asksForNewWindow(anchor, event)) return null;
    let url;
    try {
      url = new URL(address, anchor.baseURI);
    } catch {
      return null;
    }
    return OPENED_SCHEMES.has(url.protocol) ? url.href : null;
  }

  function takeOver(event) {
    const url = addressToOpen(event);
    if (url === null) return;
    event.preventDefault();
    const request = JSON.stringify({ id: ++lastId, module: 'opener', operation: 'open_url', args: { url } });
    // A refusal opens nothing; the click stays cancelled either way.
    relay.send(request).catch(() => {});
  }

  // The decision must come after the page's own handlers, the ones on window
  // included. Listeners added while an event is at a target run after those
  // already there, so each click first moves ours behind every window
  // listener the page has added by then.
  window.addEventListener('click', () => {
    window.removeEventListener('click', takeOver);
    window.addEventListener('click', takeOver);
  }, true);
  window.addEventListener('click', takeOver);
})();
