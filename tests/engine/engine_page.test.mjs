// The reference Engine's page script in a stand-in document: what its timers do
// while the page is hidden and when it shows again. No browser, no port.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

import { ENGINE_DIR } from './engine_process.mjs';

const script = readFileSync(new URL('index.html', `file://${ENGINE_DIR}`), 'utf8')
  .match(/<script>([\s\S]*)<\/script>/)[1];

/**
 * The page's script running against a stand-in document that starts `hidden` or not; `update` answers
 * its POST /api/update as { status, body }.
 */
function loadPage(hidden, update = { status: 202, body: {} }) {
  const elements = new Map();
  const element = (id) => {
    if (!elements.has(id)) {
      const clicks = [];
      elements.set(id, {
        textContent: '', disabled: false, classList: { toggle() {} }, clicks,
        addEventListener: (type, listener) => { if (type === 'click') clicks.push(listener); },
      });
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
    fetch: async (path) => {
      if (path === '/api/update') {
        return { ok: update.status < 300, status: update.status, json: async () => update.body };
      }
      page.statusRequests += 1;
      return { ok: true, json: async () => ({ pid: 1, version: '1.0.0', started_at: Date.now() }) };
    },
  };
  page.click = (id) => Promise.all(element(id).clicks.map((listener) => listener()));
  page.text = (id) => element(id).textContent;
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

// The Engine names why it refused; the page says what the user can do where it knows better than the Engine.
const refusals = [
  {
    refused: 'package-managed',
    error: 'cannot stage the update: the Engine is installed by the system\'s package manager (.package-managed): it updates with its package',
    note: '引擎由系统软件包管理，请用软件包管理器更新',
  },
  {
    refused: 'pending',
    error: 'cannot stage the update: an earlier update is not finished',
    note: '更新请求失败：cannot stage the update: an earlier update is not finished',
  },
  { refused: 'constructor', error: 'odd', note: '更新请求失败：odd' },
];
for (const { refused, error, note } of refusals) {
  test(`an update refused as ${refused} says: ${note}`, async () => {
    const page = loadPage(false, { status: 403, body: { error, refused } });
    await page.click('update');
    assert.equal(page.text('note'), note);
    assert.equal(page.document.getElementById('update').disabled, false, 'the buttons work again');
  });
}
