// An Engine as a real process on its real port 127.0.0.1:9876, for the Engine's own tests.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import http from 'node:http';

export const ENGINE_DIR = fileURLToPath(new URL('../../resources/engine/', import.meta.url));
export const PORT = 9876;
export const OWN_HOST = `127.0.0.1:${PORT}`;
export const READY_DEADLINE_MS = 10_000;
export const EXIT_DEADLINE_MS = 3_000;
const POLL_INTERVAL_MS = 50;

/** Starts `node orvane-engine.mjs` in dir (as user, { uid, gid }, if given) and collects its output. */
export function startEngine(dir = ENGINE_DIR, user = {}) {
  const child = spawn(process.execPath, ['orvane-engine.mjs'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'], ...user });
  const engine = { child, stdout: '', stderr: '' };
  child.stdout.on('data', (chunk) => { engine.stdout += chunk; });
  child.stderr.on('data', (chunk) => { engine.stderr += chunk; });
  engine.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return engine;
}

/** Kills the Engine and waits until it is gone, so that the next test finds the port free. */
export async function stopEngine(engine) {
  if (engine.child.exitCode === null && engine.child.signalCode === null) engine.child.kill('SIGKILL');
  await engine.exited;
}

/** Starts an Engine in dir (see startEngine) that is stopped when the test t ends, whatever its outcome. */
export async function startHealthyEngine(t, dir = ENGINE_DIR, user = {}) {
  const engine = startEngine(dir, user);
  t.after(() => stopEngine(engine));
  await waitForHealth(engine);
  return engine;
}

/** One HTTP exchange on a fresh connection, answered within deadlineMs; headers may set Host, which fetch cannot. */
export function request({
  method = 'GET', path = '/', headers = {}, setHost = true, agent = false, deadlineMs = EXIT_DEADLINE_MS,
}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: PORT, method, path, headers, setHost, agent });
    const late = () => req.destroy(new Error(`${method} ${path} not answered within ${deadlineMs} ms`));
    const timer = setTimeout(late, deadlineMs);
    req.once('close', () => clearTimeout(timer));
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
export async function waitUntil(condition, what, ms = READY_DEADLINE_MS) {
  const deadline = Date.now() + ms;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`no ${what} within ${ms} ms`);
    await sleep(POLL_INTERVAL_MS);
  }
}

/** Resolves once this engine's own process (not some other listener) answers /health with 200. */
export async function waitForHealth(engine) {
  await waitUntil(async () => {
    if (engine.child.exitCode !== null) {
      throw new Error(`engine exited with ${engine.child.exitCode}: ${engine.stderr}`);
    }
    const reply = await request({ path: '/health' }).catch(() => null);
    return reply?.status === 200 && JSON.parse(reply.body).pid === engine.child.pid;
  }, 'healthy engine');
}

/** The exit code, or a failure if the process is still running at the deadline. */
export async function exitCodeWithin(engine, ms) {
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
