// The reference Engine as a real process on its real port 127.0.0.1:9876.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import net from 'node:net';

import {
  ENGINE_DIR, EXIT_DEADLINE_MS, OWN_HOST, PORT, READY_DEADLINE_MS, exitCodeWithin, request, startEngine,
  startHealthyEngine, stopEngine, waitForHealth, waitUntil,
} from './engine_process.mjs';

const { version } = JSON.parse(readFileSync(join(ENGINE_DIR, 'package.json'), 'utf8'));

/** Whether a TCP connection to host:PORT is accepted. */
function accepts(host) {
  return new Promise((resolve) => {
    const socket = net.connect(PORT, host);
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

describe('a running engine', () => {
  let engine;
  before(async () => {
    engine = startEngine();
    await waitForHealth(engine);
  });
  after(() => stopEngine(engine));

  test('announces itself on stdout', async () => {
    await waitUntil(() => engine.stdout.includes('\n'), 'listening line');
    const expected = `orvane-engine ${version} listening on http://127.0.0.1:9876/ (pid ${engine.child.pid})\n`;
    assert.equal(engine.stdout, expected);
  });

  // Linux routes all of 127/8 to loopback, so a wildcard bind would also accept on 127.0.0.2.
  for (const host of ['127.0.0.2', '::1']) {
    test(`listens on 127.0.0.1 only: ${host} is refused`, async () => {
      assert.equal(await accepts(host), false);
    });
  }

  test('/health answers 200 with its status, version and pid as JSON', async () => {
    const reply = await request({ path: '/health' });
    assert.equal(reply.status, 200);
    assert.match(reply.headers['content-type'], /^application\/json/);
    assert.deepEqual(JSON.parse(reply.body), { status: 'ok', version, pid: engine.child.pid });
  });

  test('GET / serves the UTF-8 page with the product name, version and pid', async () => {
    const reply = await request({ path: '/' });
    assert.equal(reply.status, 200);
    assert.equal(reply.headers['content-type'], 'text/html; charset=utf-8');
    assert.match(reply.body, /<meta charset="utf-8">/);
    assert.match(reply.body, /<title>Orvane 星禾引擎<\/title>/);
    for (const text of ['Orvane', '重启引擎', version, String(engine.child.pid)]) {
      assert.ok(reply.body.includes(text), `page lacks ${text}`);
    }
  });

  test('GET /api/status reports the same process and a plausible uptime', async () => {
    const status = JSON.parse((await request({ path: '/api/status' })).body);
    assert.equal(status.pid, engine.child.pid);
    assert.equal(status.version, version);
    assert.ok(status.uptime_s >= 0 && status.started_at <= Date.now());
  });

  const refused = [
    { name: 'foreign Host', status: 403, headers: { Host: 'evil.example:9876' } },
    // Newer Node versions refuse an HTTP/1.1 request without Host themselves.
    { name: 'no Host', status: [400, 403], setHost: false },
    { name: 'Host without port', status: 403, headers: { Host: '127.0.0.1' } },
    { name: 'foreign Origin', status: 403, headers: { Origin: 'http://evil.example' } },
    { name: 'opaque Origin', status: 403, headers: { Origin: 'null' } },
    { name: 'Origin of the other own host', status: 403, headers: { Origin: 'http://localhost:9876' } },
    { name: 'Origin over https', status: 403, headers: { Origin: 'https://127.0.0.1:9876' } },
    { name: 'cross-site fetch', status: 403, headers: { 'Sec-Fetch-Site': 'cross-site' } },
    { name: 'same-site fetch from another port', status: 403, headers: { 'Sec-Fetch-Site': 'same-site' } },
    { name: 'GET', status: 405, method: 'GET', allow: 'POST' },
    { name: 'PUT', status: 405, method: 'PUT', allow: 'POST' },
    { name: 'OPTIONS preflight', status: 405, method: 'OPTIONS', allow: 'POST' },
    { name: 'POST to /health', status: 405, path: '/health', allow: 'GET, HEAD' },
    { name: 'unknown path', status: 404, path: '/api/restart-now' },
    { name: 'oversized body', status: 413, headers: { 'Content-Length': '1000000' } },
  ];
  for (const { name, status, method = 'POST', path = '/api/restart', headers = {}, setHost = true, allow } of refused) {
    test(`restart refused: ${name} -> ${status}`, async () => {
      const sent = setHost ? { Host: OWN_HOST, ...headers } : headers;
      const reply = await request({ method, path, headers: sent, setHost });
      assert.ok([status].flat().includes(reply.status), `status ${reply.status}`);
      if (allow) assert.equal(reply.headers.allow, allow);
    });
  }

  // A page under another name that resolves here (DNS rebinding) must not even read: every route,
  // the unknown ones too, wants one of the Engine's own names with its port.
  const ROUTES = [['GET', '/'], ['HEAD', '/'], ['GET', '/health'], ['GET', '/api/status'], ['POST', '/api/restart'],
    ['POST', '/api/update'], ['GET', '/no-such-page']];
  const FOREIGN_HOSTS = ['evil.example:9876', 'evil.example', '127.0.0.1', 'localhost', '127.0.0.1:9877', '[::1]:9876',
    '127.0.0.1:9876.evil.example', 'LOCALHOST:9876'];
  for (const [method, path] of ROUTES) {
    test(`${method} ${path} under a foreign Host is refused with 403 and tells nothing`, async () => {
      for (const host of FOREIGN_HOSTS) {
        const reply = await request({ method, path, headers: { Host: host } });
        assert.equal(reply.status, 403, `Host ${host}`);
        assert.ok(!reply.body.includes(String(engine.child.pid)), `Host ${host} learnt the pid`);
      }
    });
  }

  test('every page answers under both of the Engine\'s own names', async () => {
    for (const host of [OWN_HOST, 'localhost:9876']) {
      for (const [method, path] of ROUTES.filter(([m, p]) => m === 'GET' && p !== '/no-such-page')) {
        assert.equal((await request({ method, path, headers: { Host: host } })).status, 200, `${path} as ${host}`);
      }
    }
  });

  test('no refused request stopped the engine', async () => {
    const reply = await request({ path: '/health' });
    assert.equal(reply.status, 200);
    assert.equal(engine.child.exitCode, null);
  });
});

describe('restart request from the engine\'s own origin', () => {
  const accepted = [
    { name: 'no Origin', headers: { Host: OWN_HOST } },
    {
      name: 'Origin matching Host',
      headers: { Host: 'localhost:9876', Origin: 'http://localhost:9876', 'Sec-Fetch-Site': 'same-origin' },
    },
  ];
  for (const { name, headers } of accepted) {
    test(`${name}: answered, then exit code 99`, async (t) => {
      const engine = await startHealthyEngine(t);
      const reply = await request({ method: 'POST', path: '/api/restart', headers });
      assert.ok(reply.status >= 200 && reply.status < 300, `status ${reply.status}`);
      assert.equal(JSON.parse(reply.body).pid, engine.child.pid);
      assert.equal(await exitCodeWithin(engine, EXIT_DEADLINE_MS), 99);
    });
  }
});

test('a second engine on a busy port exits with 1 and says why', async (t) => {
  const first = await startHealthyEngine(t);
  const second = startEngine();
  t.after(() => stopEngine(second));
  assert.equal(await exitCodeWithin(second, READY_DEADLINE_MS), 1);
  assert.match(second.stderr, /^orvane-engine: 127\.0\.0\.1:9876 is already in use\n$/);
  assert.equal(first.child.exitCode, null);
  assert.equal((await request({ path: '/health' })).status, 200);
});

/** A raw connection whose request is answered but whose body never finishes arriving. */
async function openStalledRequest() {
  const socket = net.connect(PORT, '127.0.0.1');
  socket.setEncoding('latin1');
  socket.write(`POST /health HTTP/1.1\r\nHost: ${OWN_HOST}\r\nContent-Length: 100\r\n\r\nhalf`);
  let received = '';
  socket.on('data', (chunk) => { received += chunk; });
  socket.on('error', () => {}); // the Engine's exit may reset it; only the answer matters
  await waitUntil(() => received.includes('\r\n\r\n'), 'answer on the stalled request', EXIT_DEADLINE_MS);
  return socket;
}

describe('stop signals', () => {
  for (const signal of ['SIGTERM', 'SIGINT']) {
    test(`${signal} exits with 0 promptly despite open connections`, async (t) => {
      const engine = await startHealthyEngine(t);
      const agent = new http.Agent({ keepAlive: true });
      t.after(() => agent.destroy());
      await request({ path: '/health', agent });
      const stalled = await openStalledRequest();
      t.after(() => stalled.destroy());
      engine.child.kill(signal);
      // A busy connection would hold the exit back until the Engine's 2 s forced exit.
      assert.equal(await exitCodeWithin(engine, 1_500), 0);
    });
  }
});

describe('staging a large Engine', () => {
  // Large enough that staging outlasts several health checks on any disk, as every file is flushed.
  const DIRECTORIES = 20;
  const FILES_EACH = 20;
  // How long the Shell's health check waits for the reply: a later answer reads as an unhealthy
  // Engine. A loaded machine can delay a reply by a few hundred milliseconds; a frozen Engine
  // answers none while it stages, so the count of answers below still tells.
  const HEALTH_LIMIT_MS = 1500;
  const STAGING_DEADLINE_MS = 60_000;
  let work;
  before(() => { work = mkdtempSync(join(tmpdir(), 'orvane-engine-')); });
  after(() => rmSync(work, { recursive: true, force: true }));

  /** A copy of the reference Engine with many more files in it. */
  function largeEngine() {
    const dir = join(work, 'engine');
    mkdirSync(dir);
    for (const name of readdirSync(ENGINE_DIR)) {
      if (!name.startsWith('.')) cpSync(join(ENGINE_DIR, name), join(dir, name), { recursive: true });
    }
    for (let d = 0; d < DIRECTORIES; d += 1) {
      mkdirSync(join(dir, 'data', `d${d}`), { recursive: true });
      for (let f = 0; f < FILES_EACH; f += 1) writeFileSync(join(dir, 'data', `d${d}`, `f${f}.txt`), `${d}/${f}\n`);
    }
    return dir;
  }

  test(`/health answers within ${HEALTH_LIMIT_MS} ms all the while an update is staged`, async (t) => {
    const engine = await startHealthyEngine(t, largeEngine());
    const update = request({
      method: 'POST', path: '/api/update', headers: { Host: OWN_HOST }, deadlineMs: STAGING_DEADLINE_MS,
    });
    let staging = true;
    update.finally(() => { staging = false; }).catch(() => {});
    let answeredWhileStaging = 0;
    while (staging) {
      const reply = await request({ path: '/health', deadlineMs: HEALTH_LIMIT_MS }).catch(async (error) => {
        // Once its answer to the update is out the Engine goes, and may cut off a check under way.
        if (!['ECONNRESET', 'ECONNREFUSED'].includes(error.code)) throw error;
        await update;
        return undefined;
      });
      if (reply === undefined) break;
      assert.equal(reply.status, 200);
      if (staging) answeredWhileStaging += 1;
    }
    assert.equal((await update).status, 202);
    assert.ok(answeredWhileStaging >= 3, `only ${answeredWhileStaging} health checks while staging`);
    assert.equal(await exitCodeWithin(engine, EXIT_DEADLINE_MS), 95);
  });
});
