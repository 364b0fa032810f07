// Orvane Engine: serves its web interface and a health check on 127.0.0.1:9876.
// Exit codes understood by the Shell: 99 asks for a restart, 95 for an update swap.
import { execFile } from 'node:child_process';
import http from 'node:http';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const HOST = '127.0.0.1';
const PORT = 9876;
const EXIT_RESTART = 99;
const EXIT_UPDATE = 95;
const ENGINE_DIR = fileURLToPath(new URL('.', import.meta.url));
const STAGER = fileURLToPath(new URL('stage-update.mjs', import.meta.url));
const MAX_BODY_BYTES = 4 * 1024;
// A name that resolves to 127.0.0.1 through DNS rebinding still carries its own Host,
// so only these exact values may read or change anything.
const OWN_HOSTS = new Set([`127.0.0.1:${PORT}`, `localhost:${PORT}`]);
// How the stager's refusals are answered; anything else is a failure of ours.
const STAGING_REFUSALS = { pending: 409, 'read-only': 403, 'package-managed': 403 };

const version = readOwnFile('package.json', readVersion);
const startedAt = Date.now();
const page = renderPage(readOwnFile('index.html', String));

const routes = {
  '/': { GET: sendPage },
  '/health': { GET: sendHealth },
  '/api/status': { GET: sendStatus },
  '/api/restart': { POST: restart },
  '/api/update': { POST: installUpdate },
};

/** Reads a file beside this script (not the cwd: an update runs a staged copy of the directory). */
function readOwnFile(name, parse) {
  try {
    return parse(readFileSync(new URL(name, import.meta.url), 'utf8'));
  } catch (error) {
    fail(`cannot read ${name}: ${error.message}`);
  }
}

function readVersion(text) {
  const { version } = JSON.parse(text);
  if (typeof version !== 'string' || version === '') throw new Error('no "version" string');
  return version;
}

/** Fills the page template once; every value it shows is fixed for this process. */
function renderPage(template) {
  const values = { version, pid: process.pid, startedAt };
  return template.replace(/\{\{(\w+)\}\}/g, (_, key) => escapeHtml(values[key]));
}

function escapeHtml(value) {
  const entities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  return String(value).replace(/[&<>"']/g, (char) => entities[char]);
}

function sendJson(res, status, body, headers = {}) {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'Content-Type': 'application/json',
    'Content-Length': Buffer.byteLength(text),
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(text);
}

function sendPage(req, res) {
  res.writeHead(200, {
    'Content-Type': 'text/html; charset=utf-8',
    'Content-Length': Buffer.byteLength(page),
    'Cache-Control': 'no-store',
    // Everything the page needs is inline; nothing may be loaded from elsewhere.
    'Content-Security-Policy': "default-src 'none'; script-src 'unsafe-inline'; "
      + "style-src 'unsafe-inline'; connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'",
    'X-Content-Type-Options': 'nosniff',
  });
  res.end(page);
}

function sendHealth(req, res) {
  sendJson(res, 200, { status: 'ok', version, pid: process.pid });
}

function sendStatus(req, res) {
  const uptime_s = Math.floor((Date.now() - startedAt) / 1000);
  sendJson(res, 200, { status: 'ok', version, pid: process.pid, started_at: startedAt, uptime_s });
}

/** Answers first and exits with 99 only once the answer has reached the OS. */
function restart(req, res) {
  res.on('finish', () => shutdown(EXIT_RESTART));
  sendJson(res, 202, { status: 'restarting', pid: process.pid }, { Connection: 'close' });
}

let updateAccepted = false;

/** Stages the next version in a child process, so that copying a large Engine never stalls the requests served here. */
function stageNextVersion() {
  return new Promise((resolve) => {
    const options = { cwd: ENGINE_DIR, windowsHide: true };
    execFile(process.execPath, [STAGER, ENGINE_DIR], options, (error, stdout, stderr) => {
      try {
        resolve(JSON.parse(stdout));
      } catch {
        const why = stderr.trim().split('\n').pop() || `the stager ended with ${error?.code ?? error?.signal}`;
        resolve({ refused: 'failed', error: why });
      }
    });
  });
}

/** Stages the next version beside this one, answers, and exits with 95 once the answer is done with. */
async function installUpdate(req, res) {
  if (updateAccepted) return sendJson(res, 409, { error: 'an update is already under way' });
  updateAccepted = true;
  const staged = await stageNextVersion();
  if (staged.next_version === undefined) {
    updateAccepted = false;
    const status = STAGING_REFUSALS[staged.refused] ?? 500;
    // The reason goes along, for the page to explain it in the user's words.
    return sendJson(res, status, { error: `cannot stage the update: ${staged.error}`, refused: staged.refused });
  }
  // Also when the client has gone meanwhile: the staged version waits for the Shell either way.
  if (req.socket.destroyed) return shutdown(EXIT_UPDATE);
  res.once('close', () => shutdown(EXIT_UPDATE));
  const body = { status: 'updating', pid: process.pid, version, next_version: staged.next_version };
  sendJson(res, 202, body, { Connection: 'close' });
}

/** True when a state-changing request comes from the Engine's own origin (or from no page at all). */
function isOwnOrigin(req) {
  const { host, origin } = req.headers;
  const site = req.headers['sec-fetch-site'];
  return (origin === undefined || origin === `http://${host}`)
    && (site === undefined || site === 'same-origin' || site === 'none');
}

/** No route reads a body: drain small ones, refuse or cut off anything larger. */
function acceptsBody(req, res) {
  if (Number(req.headers['content-length'] ?? 0) > MAX_BODY_BYTES) {
    sendJson(res, 413, { error: 'request body too large' }, { Connection: 'close' });
    return false;
  }
  let received = 0;
  req.on('data', (chunk) => {
    received += chunk.length;
    if (received > MAX_BODY_BYTES) req.destroy();
  });
  return true;
}

function handleRequest(req, res) {
  if (!acceptsBody(req, res)) return;
  // Before any route: a page that reached us under another name must not even read the status.
  if (!OWN_HOSTS.has(req.headers.host)) return sendJson(res, 403, { error: 'forbidden' });
  const route = routes[req.url.split('?')[0]];
  if (!route) return sendJson(res, 404, { error: 'not found' });
  const method = req.method === 'HEAD' ? 'GET' : req.method;
  const handler = route[method];
  if (!handler) {
    const allow = Object.keys(route).map((m) => (m === 'GET' ? 'GET, HEAD' : m)).join(', ');
    return sendJson(res, 405, { error: 'method not allowed' }, { Allow: allow });
  }
  if (method === 'POST' && !isOwnOrigin(req)) return sendJson(res, 403, { error: 'forbidden' });
  handler(req, res);
}

let stopping = false;

/** Closes the server and every open connection (idle keep-alive ones too), then exits with code. */
function shutdown(code) {
  if (stopping) return;
  stopping = true;
  server.close(() => process.exit(code));
  server.closeAllConnections?.();
  // A connection that refuses to close must not keep an exiting Engine alive.
  setTimeout(() => process.exit(code), 2000).unref();
}

function fail(message) {
  console.error(`orvane-engine: ${message}`);
  process.exit(1);
}

function failToListen(error) {
  if (error.code === 'EADDRINUSE') fail(`${HOST}:${PORT} is already in use`);
  fail(`cannot listen on ${HOST}:${PORT}: ${error.message}`);
}

const server = http.createServer(handleRequest);
server.once('error', failToListen);
server.listen(PORT, HOST, () => {
  server.off('error', failToListen);
  console.log(`orvane-engine ${version} listening on http://${HOST}:${PORT}/ (pid ${process.pid})`);
});
process.once('SIGTERM', () => shutdown(0));
process.once('SIGINT', () => shutdown(0));
