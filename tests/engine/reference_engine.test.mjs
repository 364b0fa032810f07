// The reference Engine as a real process on its real port 127.0.0.1:9876.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import http from 'node:http';
import net from 'node:net';

const ENGINE_DIR = fileURLToPath(new URL('../../resources/engine/', import.meta.url));
const { version } = JSON.parse(readFileSync(join(ENGINE_DIR, 'package.json'), 'utf8'));
const PORT = 9876;
const OWN_HOST = `127.0.0.1:${PORT}`;
const READY_DEADLINE_MS = 10_000;
const EXIT_DEADLINE_MS = 3_000;
const POLL_INTERVAL_MS = 50;

/** Starts the Engine as `node orvane-engine.mjs` in its own directory and collects its output. */
function startEngine() {
  const child = spawn(process.execPath, ['orvane-engine.mjs'], {
    cwd: ENGINE_DIR,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const engine = { child, stdout: '', stderr: '' };
  child.stdout.on('data', (chunk) => { engine.stdout += chunk; });
  child.stderr.on('data', (chunk) => { engine.stderr += chunk; });
  engine.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return engine;
}

/** Kills the Engine and waits until it is gone, so that the next test finds the port free. */
async function stopEngine(engine) {
  if (engine.child.exitCode === null && engine.child.signalCode === null) engine.child.kill('SIGKILL');
  await engine.exited;
}

/** Starts an Engine that is stopped when the test t ends, whatever its outcome. */
async function startHealthyEngine(t) {
  const engine = startEngine();
  t.after(() => stopEngine(engine));
  await waitForHealth(engine);
  return engine;
}

/** One HTTP exchange on a fresh connection; headers may set Host, which fetch cannot. */
function request({ method = 'GET', path = '/', headers = {}, setHost = true, agent = false }) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: PORT, method, path, headers, setHost, agent });
    req.setTimeout(EXIT_DEADLINE_MS, () => req.destroy(new Error(`${method} ${path} timed out`)));
    req.once('error', reject);
    req.once('response', (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.once('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
      res.once('error', reject);
    });
    req.end();
  });
}

/** Polls condition (which may be async) until it holds; fails with what it waited for at the deadline. */
async function waitUntil(condition, what, ms = READY_DEADLINE_MS) {
  const deadline = Date.now() + ms;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`no ${what} within ${ms} ms`);
    await sleep(POLL_INTERVAL_MS);
  }
}

/** Resolves once this engine's own process (not some other listener) answers /health with 200. */
async function waitForHealth(engine) {
  await waitUntil(async () => {
    if (engine.child.exitCode !== null) {
      throw new Error(`engine exited with ${engine.child.exitCode}: ${engine.stderr}`);
    }
    const reply = await request({ path: '/health' }).catch(() => null);
    return reply?.status === 200 && JSON.parse(reply.body).pid === engine.child.pid;
  }, 'healthy engine');
}

/** Whether a TCP connection to host:PORT is accepted. */
function accepts(host) {
  return new Promise((resolve) => {
    const socket = net.connect(PORT, host);
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

/** The exit code, or a failure if the process is still running at the deadline. */
async function exitCodeWithin(engine, ms) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`engine still running after ${ms} ms`)), ms);
  });
  try {
    const { code, signal } = await Promise.race([engine.exited, late]);
    assert.equal(signal, null, `engine ended by signal ${signal}`);
    return code;
  } finally {
    clearTimeout(timer);
  }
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
