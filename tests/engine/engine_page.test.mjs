// The reference Engine's page script in a stand-in document: what its timers do
// while the page is hidden and when it shows again. No browser, no port.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

import { ENGINE_DIR } from './engine_process.mjs';

const script = readFileSync(new URL('index.html', `file://${ENGINE_DIR}`), 'utf8')
  .match(/<script>([\s\S]*)<\/script>/)[1];

/** The page's script running against a stand-in document that starts `hidden` or not. */
function loadPage(hidden) {
  const elements = new Map();
  const element = (id) => {
    if (!elements.has(id)) {
      elements.set(id, { textContent: '', disabled: false, classList: { toggle() {} }, addEventListener() {} });
    }
    return elements.get(id);
  };
  const listeners = [];
  const page = {
    intervals: new Map(),
    statusRequests: 0,
    document: {
      hidden,
      body: { dataset: { started: String(Date.now() - 5000) } },
      getElementById: element,
      addEventListener: (type, listener) => { if (type === 'visibilitychange') listeners.push(listener); },
    },
    uptime: () => element('uptime').textContent,
    setHidden(value) {
      page.document.hidden = value;
      for (const listener of listeners) listener();
    },
    running: () => [...page.intervals.values()].map((interval) => interval.ms).sort((a, b) => a - b),
  };
  let nextId = 1;
  const context = {
    document: page.document,
    Date, Number, String, Math, Error,
    setInterval: (fn, ms) => { page.intervals.set(nextId, { fn, ms }); return nextId++; },
    clearInterval: (id) => { page.intervals.delete(id); },
    fetch: async () => {
      page.statusRequests += 1;
      return { ok: true, json: async () => ({ pid: 1, version: '1.0.0', started_at: Date.now() }) };
    },
  };
  vm.runInNewContext(script, context);
  return page;
}

const cases = [
  { name: 'shown at load: the one-second and three-second timers run', hidden: false, running: [1000, 3000] },
  { name: 'hidden at load: no timer runs', hidden: true, running: [] },
];
for (const { name, hidden, running } of cases) {
  test(name, () => {
    const page = loadPage(hidden);
    assert.deepEqual(page.running(), running);
    assert.notEqual(page.uptime(), '', 'the uptime is shown from the start');
    assert.equal(page.statusRequests, 0, 'the first status request waits for its timer');
  });
}

test('hiding stops both timers; showing catches up at once and runs them again, never twice over', () => {
  const page = loadPage(false);
  page.setHidden(true);
  assert.deepEqual(page.running(), []);

  page.document.getElementById('uptime').textContent = 'stale';
  page.setHidden(false);
  assert.equal(page.statusRequests, 1, 'the status is asked for as soon as the page shows');
  assert.notEqual(page.uptime(), 'stale', 'the uptime is brought up to date as soon as the page shows');
  assert.deepEqual(page.running(), [1000, 3000]);

  // A second "visible" in a row must not start a second pair of timers.
  page.setHidden(false);
  assert.deepEqual(page.running(), [1000, 3000]);
});
