// The update script (apply-update.mjs) and the Engine's install-update action, in temporary copies
// of the reference Engine: every state a crash can leave must roll back to the old version exactly.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  chmodSync, closeSync, cpSync, existsSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync,
  renameSync, rmSync, symlinkSync, truncateSync, writeFileSync,
} from 'node:fs';
import { once } from 'node:events';
import net from 'node:net';
import { cpus, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import {
  LOCK, MANIFEST, MANIFEST_MAX_BYTES, MARKER, PACKAGE_MANAGED, RESERVED, STAGED, lockUpdates, writeManifest,
} from '../../resources/engine/apply-update.mjs';
import { UpdatePendingError, stageUpdate } from '../../resources/engine/stage-update.mjs';
import {
  ENGINE_DIR, EXIT_DEADLINE_MS, OWN_HOST, PORT, exitCodeWithin, request, startEngine, startHealthyEngine, stopEngine,
  waitForHealth, waitUntil,
} from './engine_process.mjs';

const { version: VERSION } = JSON.parse(readFileSync(join(ENGINE_DIR, 'package.json'), 'utf8'));
const NEXT_VERSION = VERSION.replace(/\d+$/, (patch) => String(Number(patch) + 1));
const USAGE = 'usage: node apply-update.mjs --apply | --commit | --rollback\n';
const SCRIPT_DEADLINE_MS = 10_000;
// The Engine answers an update request once its stager, a node process of its own, is done.
const STAGING_DEADLINE_MS = 10_000;
const MAX_STEPS = 200;
// Crash states are independent, so they are checked side by side: each check starts Node a few times.
const PARALLEL = Math.max(2, cpus().length);

const WAITING = /waiting for another run of the update script to end/;

const WORK = mkdtempSync(join(tmpdir(), 'orvane-update-'));
after(() => rmSync(WORK, { recursive: true, force: true }));
// Where the cases that run as an ordinary user (AS_USER, below) work, and what every run
// reads: that user may not read WORK, nor a checkout that only its owner may read.
const SHARED = mkdtempSync(join(tmpdir(), 'orvane-update-shared-'));
chmodSync(SHARED, 0o755);
after(() => rmSync(SHARED, { recursive: true, force: true }));
const ANNOUNCE_START = pathToFileURL(join(SHARED, 'announce_start.mjs')).href;
cpSync(new URL('announce_start.mjs', import.meta.url), fileURLToPath(ANNOUNCE_START));
let dirsMade = 0;

function newPath(label) {
  dirsMade += 1;
  return join(WORK, `${label}-${dirsMade}`);
}

function sha256(data) {
  return createHash('sha256').update(data).digest('hex');
}

/** What one entry is: 'dir' | 'file <sha256>' | 'link <target>' | 'special', with its mode if asked. */
function describeEntry(full, modes) {
  const stat = lstatSync(full);
  let what = 'special'; // never read: a FIFO would block
  if (stat.isSymbolicLink()) what = `link ${readlinkSync(full)}`;
  else if (stat.isDirectory()) what = 'dir';
  else if (stat.isFile()) what = `file ${sha256(readFileSync(full))}`;
  return modes && !stat.isSymbolicLink() ? `${what} ${(stat.mode & 0o7777).toString(8)}` : what;
}

/**
 * Every entry under root as relative path -> what describeEntry says, minus the top-level skip names and
 * the update lock, which stays once a run has made it.
 */
function snapshot(root, skip = [], { modes = false } = {}) {
  const tree = {};
  const walk = (prefix) => {
    for (const name of readdirSync(join(root, prefix)).sort()) {
      if (prefix === '' && (skip.includes(name) || name === LOCK)) continue;
      const path = prefix === '' ? name : `${prefix}/${name}`;
      tree[path] = describeEntry(join(root, path), modes);
      if (tree[path].startsWith('dir')) walk(path);
    }
  };
  walk('');
  return tree;
}

/** The reference Engine as the repository holds it, without anything a hand-made update left there. */
function copyReferenceEngine(dir = newPath('engine')) {
  mkdirSync(dir);
  for (const name of readdirSync(ENGINE_DIR)) {
    if (!RESERVED.has(name)) cpSync(join(ENGINE_DIR, name), join(dir, name), { recursive: true });
  }
  return dir;
}

const DIR = Symbol('directory');

/** Applies [path, content] changes under root: null deletes, DIR makes a directory, anything else is written. */
function changeTree(root, changes) {
  for (const [path, content] of changes) {
    const full = join(root, path);
    if (content === null) rmSync(full, { recursive: true });
    else if (content === DIR) mkdirSync(full, { recursive: true });
    else {
      mkdirSync(dirname(full), { recursive: true });
      writeFileSync(full, content);
    }
  }
}

// The two versions differ in every way a swap must carry: changed, removed and added files, nested
// and empty directories, an empty and a binary file, and a directory that becomes a file. Each
// top-level entry is a step of --apply, so the nested ones keep the number of crash states down.
const OLD_EXTRAS = [
  ['lib/deep/shared.txt', 'old shared\n'], ['lib/gone.txt', 'only in the old version\n'], ['lib/empty-dir', DIR],
  ['lib/empty-file', ''], ['old-only.txt', 'old\n'], ['kind-change/inner.txt', 'a directory here\n'],
];
const NEW_CHANGES = [
  ['old-only.txt', null], ['lib/gone.txt', null], ['lib/deep/shared.txt', 'new shared\n'], ['new-only.txt', 'new\n'],
  ['new-dir/sub/blob.bin', Buffer.from(Array.from({ length: 256 }, (_, byte) => byte))],
  ['kind-change', null], ['kind-change', 'a file now\n'],
];

/** Appends a line to a file, so that a swap of it can be seen. */
function appendLine(path, line) {
  writeFileSync(path, `${readFileSync(path, 'utf8')}${line}\n`);
}

/** An Engine directory with a sealed .staged, and both versions' trees as they must come out. */
function makeTemplate() {
  const dir = copyReferenceEngine();
  changeTree(dir, OLD_EXTRAS);
  const version = stageUpdate(dir);
  const staged = join(dir, STAGED);
  changeTree(staged, NEW_CHANGES);
  // The files that are replaced in place rather than moved must differ too.
  for (const name of ['apply-update.mjs', 'orvane-engine.mjs']) appendLine(join(staged, name), '// the next version');
  writeManifest(staged, version);
  return { dir, oldTree: snapshot(dir, [STAGED]), newTree: snapshot(staged, [MANIFEST]) };
}

const template = makeTemplate();

/** A copy of an Engine directory (the template by default), links copied as links. */
function copyOf(source = template.dir) {
  const dir = newPath('case');
  cpSync(source, dir, { recursive: true, verbatimSymlinks: true });
  return dir;
}

/**
 * Starts `node apply-update.mjs ...args` in dir, as user ({ uid, gid }) if given, optionally killed or
 * stopped after its Nth durable step; started settles once node runs the script, ended with its end.
 */
function startScript(dir, args, { crashAfter, stopAfter, user = {} } = {}) {
  const env = { ...process.env };
  delete env.ORVANE_UPDATE_CRASH_AFTER;
  delete env.ORVANE_UPDATE_STOP_AFTER;
  if (crashAfter !== undefined) env.ORVANE_UPDATE_CRASH_AFTER = String(crashAfter);
  if (stopAfter !== undefined) env.ORVANE_UPDATE_STOP_AFTER = String(stopAfter);
  const child = spawn(process.execPath, [`--import=${ANNOUNCE_START}`, 'apply-update.mjs', ...args],
    { cwd: dir, env, stdio: ['ignore', 'pipe', 'pipe', 'pipe'], ...user });
  const output = { stdout: '', stderr: '' };
  for (const stream of ['stdout', 'stderr']) child[stream].setEncoding('utf8').on('data', (chunk) => { output[stream] += chunk; });
  const ended = new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('close', (code, signal) => resolve({ code, signal, ...output }));
  });
  const started = Promise.race([new Promise((resolve) => child.stdio[3].once('data', resolve)), ended]);
  const run = { child, output, started, ended, done: false };
  unfinished.add(run);
  ended.finally(() => {
    run.done = true;
    unfinished.delete(run);
  }).catch(() => {});
  return run;
}

// A test that fails may leave a run stopped by its hook, or waiting behind one; they go with the file.
const unfinished = new Set();
after(() => {
  for (const run of unfinished) run.child.kill('SIGKILL');
});

/** The result of a started script; fails when it still runs ms after node began to run it. */
async function endWithin(run, ms) {
  await run.started;
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => {
      run.child.kill('SIGKILL');
      reject(new Error(`apply-update ${run.child.spawnargs.slice(3).join(' ')} still running ${ms} ms after it started`));
    }, ms);
  });
  try {
    return await Promise.race([run.ended, late]);
  } finally {
    clearTimeout(timer);
  }
}

/** Runs the script in dir to its end (see startScript); fails if it runs longer than deadlineMs. */
function runScript(dir, args, { deadlineMs = SCRIPT_DEADLINE_MS, ...options } = {}) {
  return endWithin(startScript(dir, args, options), deadlineMs);
}

async function assertSucceeds(dir, command, options = {}) {
  const run = await runScript(dir, [command], options);
  assert.equal(run.code, 0, `${command} failed: ${run.stderr}`);
  return run;
}

/** A refusal within deadlineMs: exit 1, one line on stderr matching pattern, and nothing changed in dir. */
async function assertRefuses(dir, command, pattern, deadlineMs = SCRIPT_DEADLINE_MS) {
  const before = snapshot(dir);
  const run = await runScript(dir, [command], { deadlineMs });
  assert.equal(run.code, 1, `${command} exited with ${run.code} (${run.signal}): ${run.stderr}`);
  assert.match(run.stderr, /^[^\n]+\n$/);
  assert.match(run.stderr, pattern);
  assert.deepEqual(snapshot(dir), before);
}

/** Calls check(item, index) for every item, PARALLEL at a time; rejects with the first failure. */
async function forEachInParallel(items, check) {
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next;
      next += 1;
      await check(items[index], index);
    }
  };
  await Promise.all(Array.from({ length: PARALLEL }, worker));
}

/** Runs command on fresh setup()s killed after step 1, 2, ... until a run finishes; the crashed dirs in order. */
async function crashAfterEachStep(setup, command) {
  const crashed = [];
  for (let first = 1; first <= MAX_STEPS; first += PARALLEL) {
    const steps = Array.from({ length: PARALLEL }, (_, offset) => first + offset);
    const runs = await Promise.all(steps.map(async (step) => {
      const dir = setup();
      return { dir, run: await runScript(dir, [command], { crashAfter: step }) };
    }));
    for (const { dir, run } of runs) {
      if (run.signal !== 'SIGKILL') {
        assert.equal(run.code, 0, `${command} failed: ${run.stderr}`);
        return crashed;
      }
      crashed.push(dir);
    }
  }
  throw new Error(`${command} was still killed after ${MAX_STEPS} steps`);
}

let applyCrashes;

/** The directories --apply leaves when killed after each of its steps, in order; never changed. */
function applyCrashStates() {
  applyCrashes ??= crashAfterEachStep(copyOf, '--apply');
  return applyCrashes;
}

/** A crash state of --apply at the given fraction of its steps (0 the first, 1 the last). */
async function applyCrashAt(fraction) {
  const states = await applyCrashStates();
  return states[Math.round(fraction * (states.length - 1))];
}

/** Whether tree holds some entry found only in the old version and some found only in the new one. */
function mixesVersions(tree) {
  const onlyIn = (version, other) => Object.entries(tree).some(([path, what]) => version[path] === what && other[path] !== what);
  return onlyIn(template.oldTree, template.newTree) && onlyIn(template.newTree, template.oldTree);
}

/** The middle one of the --apply crash states whose version mixes both versions. */
async function halfSwapped() {
  const mixed = (await applyCrashStates()).filter((dir) => mixesVersions(snapshot(dir, [...RESERVED])));
  assert.ok(mixed.length > 0, 'no crash state of --apply mixes the two versions');
  return mixed[Math.floor(mixed.length / 2)];
}

function topLevelCount(tree) {
  return Object.keys(tree).filter((path) => !path.includes('/')).length;
}

describe('a swap without crashes', () => {
  test('--apply then --commit leaves exactly the staged version', async () => {
    const dir = copyOf();
    const applied = await assertSucceeds(dir, '--apply');
    assert.equal(applied.stdout, `apply-update: applied ${VERSION} -> ${NEXT_VERSION}\n`);
    assert.deepEqual(snapshot(dir, [...RESERVED]), template.newTree);
    assert.ok(existsSync(join(dir, MARKER)), 'no marker between --apply and --commit');
    await assertSucceeds(dir, '--commit');
    assert.deepEqual(snapshot(dir), template.newTree);
  });

  test('--apply then --rollback restores the old version exactly and drops the staged one', async () => {
    const dir = copyOf();
    await assertSucceeds(dir, '--apply');
    await assertSucceeds(dir, '--rollback');
    assert.deepEqual(snapshot(dir), template.oldTree);
  });

  for (const [command, said] of [['--rollback', 'nothing to roll back'], ['--commit', 'nothing to commit']]) {
    test(`${command} with no update pending succeeds and changes nothing`, async () => {
      const dir = copyOf();
      const before = snapshot(dir);
      assert.equal((await assertSucceeds(dir, command)).stdout, `apply-update: ${said}\n`);
      assert.deepEqual(snapshot(dir), before);
    });
  }

  test('scratch an interrupted run left behind is cleared by the next swap', async () => {
    const dir = copyOf();
    changeTree(dir, [[`${MARKER}.tmp`, '{"state":"app'], ['.previous.tmp/orvane-engine.mjs', 'torn'], ['.discard/x', 'x']]);
    await assertSucceeds(dir, '--apply');
    await assertSucceeds(dir, '--commit');
    assert.deepEqual(snapshot(dir), template.newTree);
  });

  for (const args of [[], ['--bogus'], ['apply'], ['--apply', '--commit'], ['constructor'], ['__proto__']]) {
    test(`arguments ${JSON.stringify(args)}: usage line and exit 2, nothing changed`, async () => {
      const dir = copyOf();
      const before = snapshot(dir);
      const run = await runScript(dir, args);
      assert.equal(run.code, 2);
      assert.equal(run.stderr, USAGE);
      assert.deepEqual(snapshot(dir), before);
    });
  }
});

/** Every entry under dir, the update lock included: a run that must write nothing may not even make that. */
function everything(dir) {
  return { tree: snapshot(dir), lock: existsSync(join(dir, LOCK)) };
}

/** Marks dir as a system package leaves the Engine it installs. */
function markPackageManaged(dir) {
  writeFileSync(join(dir, PACKAGE_MANAGED), 'installed by a system package\n');
  return dir;
}

// Root may write there, and a system package's files are still not for anyone to change.
describe('a package-managed Engine directory', () => {
  const runs = [
    { command: '--apply', code: 1, stderr: /installed by the system's package manager \(\.package-managed\)/ },
    { command: '--commit', code: 0, stdout: 'apply-update: nothing to commit\n' },
    { command: '--rollback', code: 0, stdout: 'apply-update: nothing to roll back\n' },
    { command: '--commit', left: true, code: 1, stderr: /updates with its package, never in place/ },
    { command: '--rollback', left: true, code: 1, stderr: /updates with its package, never in place/ },
  ];
  for (const { command, left, code, stdout, stderr } of runs) {
    test(`${command}${left ? ' beside a marker left there' : ''}: exit ${code} and nothing written, no lock file`, async () => {
      // A sealed update is staged, so that only the package's mark holds the swap back.
      const dir = markPackageManaged(copyOf());
      rmSync(join(dir, LOCK), { force: true });
      if (left) writeFileSync(join(dir, MARKER), '{"state":"applied"}');
      const before = everything(dir);
      const run = await runScript(dir, [command]);
      assert.equal(run.code, code, run.stderr);
      if (stdout !== undefined) assert.equal(run.stdout, stdout);
      if (stderr !== undefined) assert.match(run.stderr, stderr);
      assert.deepEqual(everything(dir), before);
    });
  }
});

describe('crash safety', () => {
  test('a crash after any step of --apply: --apply and --commit refuse, --rollback restores the old version', async () => {
    const states = await applyCrashStates();
    // Each entry moved aside or in is a step of its own.
    const moves = topLevelCount(template.oldTree) + topLevelCount(template.newTree);
    assert.ok(states.length >= moves, `only ${states.length} steps for ${moves} moves`);
    await forEachInParallel(states, async (state, index) => {
      const dir = copyOf(state);
      await assertRefuses(dir, '--apply', /an update is unfinished/);
      // The last state is a finished --apply killed just before it exited: committable.
      if (index < states.length - 1) await assertRefuses(dir, '--commit', /the update is not applied/);
      await assertSucceeds(dir, '--rollback');
      assert.deepEqual(snapshot(dir), template.oldTree, `after a crash at step ${index + 1}`);
    });
  });

  // Halfway through moving the old version aside, and after a whole --apply (the Shell's rollback
  // when the new Engine is not healthy): between them every kind of rollback step.
  for (const fraction of [0.25, 1]) {
    test(`a crash in --rollback after --apply stopped at ${fraction * 100}% of its steps is finished by --rollback`, async () => {
      const start = await applyCrashAt(fraction);
      const states = await crashAfterEachStep(() => copyOf(start), '--rollback');
      assert.ok(states.length > 0);
      await forEachInParallel(states, async (state, index) => {
        const dir = copyOf(state);
        const crashed = snapshot(dir);
        // A --commit now must not keep a half-restored tree.
        const commitRun = await runScript(dir, ['--commit']);
        assert.deepEqual(snapshot(dir), commitRun.code === 0 ? template.oldTree : crashed, `--commit at ${index + 1}`);
        await assertSucceeds(dir, '--rollback');
        assert.deepEqual(snapshot(dir), template.oldTree, `after a crash at step ${index + 1}`);
      });
    });
  }

  test('a crash after any step of --commit: --commit again or --rollback keeps exactly the new version', async () => {
    const applied = copyOf();
    await assertSucceeds(applied, '--apply');
    const states = await crashAfterEachStep(() => copyOf(applied), '--commit');
    assert.ok(states.length > 0);
    await forEachInParallel(states, async (state) => {
      const recommitted = copyOf(state);
      await assertSucceeds(recommitted, '--commit');
      assert.deepEqual(snapshot(recommitted), template.newTree);
      await assertSucceeds(state, '--rollback');
      assert.deepEqual(snapshot(state), template.newTree);
    });
  });
});

/** The state letter of a process ('T' once stopped), or undefined once it is gone. */
function processState(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat[stat.lastIndexOf(')') + 2];
  } catch {
    return undefined;
  }
}

/** An --apply in a copy of the template, stopped by its test hook right after its step-th durable step. */
async function startStoppedApply(step) {
  const dir = copyOf();
  const apply = startScript(dir, ['--apply'], { stopAfter: step });
  const stopped = () => processState(apply.child.pid) === 'T';
  await waitUntil(() => stopped() || apply.done, `--apply stopped after step ${step}`, SCRIPT_DEADLINE_MS);
  assert.ok(stopped(), `--apply ended before step ${step}: ${apply.output.stderr}`);
  return { dir, apply };
}

/** Starts command in dir beside a run that holds the lock, once it says that it waits for that run. */
async function startWaiting(dir, command) {
  const run = startScript(dir, [command]);
  await waitUntil(() => WAITING.test(run.output.stderr) || run.done, `${command} waiting`, SCRIPT_DEADLINE_MS);
  assert.match(run.output.stderr, WAITING);
  return run;
}

async function assertEndsWell(run) {
  const result = await endWithin(run, SCRIPT_DEADLINE_MS);
  assert.equal(result.code, 0, result.stderr);
}

// Moments of a live --apply, by its durable steps: from holding the lock before its first change
// to the marker saying "applied", through both of its phases.
const LIVE_APPLY_MOMENTS = [
  { name: 'holding the lock before its first change', step: () => 0 },
  { name: 'with its marker just written', step: () => 1 },
  { name: 'a quarter through', step: (steps) => Math.round(steps / 4) },
  { name: 'halfway', step: (steps) => Math.round(steps / 2) },
  { name: 'three quarters through', step: (steps) => Math.round((3 * steps) / 4) },
  { name: 'after its last step', step: (steps) => steps },
];

/** A version of many top-level directories, each changed by the staged one: its swap takes many steps. */
function makeLargeSwap(directories) {
  const dir = copyReferenceEngine();
  const bulk = (text) => Array.from({ length: directories }, (_, index) => [`bulk-${index}/file.txt`, `${text} ${index}\n`]);
  changeTree(dir, bulk('old'));
  stageUpdate(dir);
  changeTree(join(dir, STAGED), bulk('new'));
  writeManifest(join(dir, STAGED), NEXT_VERSION);
  return dir;
}

describe('one run at a time', () => {
  for (const moment of LIVE_APPLY_MOMENTS) {
    for (const [command, kept, version] of [['--rollback', 'oldTree', 'old'], ['--commit', 'newTree', 'new']]) {
      test(`${command} beside an --apply stopped ${moment.name} waits for it, then leaves the ${version} version whole`, async () => {
        const steps = (await applyCrashStates()).length;
        const { dir, apply } = await startStoppedApply(moment.step(steps));
        const during = snapshot(dir);
        const second = await startWaiting(dir, command);
        assert.deepEqual(snapshot(dir), during, `${command} changed the tree while --apply held the lock`);
        apply.child.kill('SIGCONT');
        await assertEndsWell(apply);
        await assertEndsWell(second);
        assert.deepEqual(snapshot(dir), template[kept]);
      });
    }
  }

  test('a --rollback waiting for an --apply that gets killed goes on and restores the old version', async () => {
    const steps = (await applyCrashStates()).length;
    const { dir, apply } = await startStoppedApply(Math.round(steps / 2));
    const rollback = await startWaiting(dir, '--rollback');
    apply.child.kill('SIGKILL'); // the system lets the lock go with it
    await assertEndsWell(rollback);
    assert.deepEqual(snapshot(dir), template.oldTree);
  });

  test('while another run holds the lock, --apply refuses at once and staging says an update is under way', async () => {
    const dir = copyOf();
    const lock = lockUpdates(dir);
    assert.notEqual(lock, undefined);
    try {
      await assertRefuses(dir, '--apply', /another run of the update script is under way \(\.update\.lock\)/);
      assert.throws(() => stageUpdate(dir), (error) => error instanceof UpdatePendingError && /under way/.test(error.message));
    } finally {
      closeSync(lock);
    }
    await assertSucceeds(dir, '--apply');
  });

  test('--rollback started the moment a live --apply writes its marker leaves the old version whole', async () => {
    const dir = makeLargeSwap(150);
    const oldTree = snapshot(dir, [STAGED]);
    const apply = startScript(dir, ['--apply']);
    await waitUntil(() => existsSync(join(dir, MARKER)) || apply.done, 'the marker of --apply', SCRIPT_DEADLINE_MS);
    assert.ok(!apply.done, '--apply ended before its marker was seen');
    const rollback = startScript(dir, ['--rollback']);
    await assertEndsWell(apply);
    await assertEndsWell(rollback);
    assert.deepEqual(snapshot(dir), oldTree);
  });
});

// Tests run as root, whom no mode stops: these cases run the script as nobody, in SHARED.
const AS_USER = process.getuid?.() === 0 ? { uid: idOf('-u'), gid: idOf('-g') } : {};

function idOf(flag) {
  return Number(spawnSync('id', [flag, 'nobody'], { encoding: 'utf8' }).stdout);
}

/** A copy of the template whose old and new versions both hold a read-only directory, owned by AS_USER. */
function withReadOnlyDirectories(newPlace) {
  const dir = join(SHARED, `read-only-${(dirsMade += 1)}`);
  cpSync(template.dir, dir, { recursive: true, verbatimSymlinks: true });
  const staged = join(dir, STAGED);
  changeTree(dir, [['lib/locked/old.txt', 'old\n']]);
  changeTree(staged, [[`${newPlace}/new.txt`, 'new\n']]);
  writeManifest(staged, NEXT_VERSION);
  chmodSync(join(dir, 'lib/locked'), 0o555);
  chmodSync(join(staged, newPlace), 0o555);
  if (AS_USER.uid !== undefined) spawnSync('chown', ['-R', `${AS_USER.uid}:${AS_USER.gid}`, dir]);
  const modes = { modes: true };
  return { dir, oldTree: snapshot(dir, [STAGED], modes), newTree: snapshot(staged, [MANIFEST], modes) };
}

// A directory moves to another parent only if it is writable, so one at the top of the new version
// stops --apply; the rollback must still finish.
const readOnlyCases = [
  { name: 'inside the new version, rolled back', place: 'new-dir/locked', applied: 0, then: '--rollback', kept: 'oldTree' },
  { name: 'inside the new version, committed', place: 'new-dir/locked', applied: 0, then: '--commit', kept: 'newTree' },
  { name: 'at the top of the new version', place: 'locked', applied: 1, then: '--rollback', kept: 'oldTree' },
];

describe('read-only directories, as an ordinary user', () => {
  for (const { name, place, applied, then, kept } of readOnlyCases) {
    test(`a read-only directory ${name}: ${then} finishes, every mode as it was`, async () => {
      const swap = withReadOnlyDirectories(place);
      const run = await runScript(swap.dir, ['--apply'], { user: AS_USER });
      assert.equal(run.code, applied, run.stderr);
      await assertSucceeds(swap.dir, then, { user: AS_USER });
      assert.deepEqual(snapshot(swap.dir, [], { modes: true }), swap[kept]);
    });
  }
});

/** A directory outside every Engine copy, for links to point at; it must never change. */
function makeOutside() {
  const dir = newPath('outside');
  changeTree(dir, [['outside.txt', 'not the Engine\'s\n']]);
  return dir;
}

const outside = makeOutside();
const outsideTree = snapshot(outside);

function editManifest(dir, edit) {
  const path = join(dir, STAGED, MANIFEST);
  const manifest = JSON.parse(readFileSync(path, 'utf8'));
  edit(manifest);
  writeFileSync(path, JSON.stringify(manifest));
}

function resealWithout(name) {
  return (dir) => {
    rmSync(join(dir, STAGED, name));
    writeManifest(join(dir, STAGED), NEXT_VERSION);
  };
}

function moveStagedAwayBehindLink(dir) {
  const away = newPath('staged-elsewhere');
  renameSync(join(dir, STAGED), away);
  symlinkSync(away, join(dir, STAGED));
}

const UNSAFE_PATHS = ['../escape.txt', '/etc/passwd', 'lib\\escape.txt', 'C:escape.txt', 'lib/../../escape.txt',
  '.previous/x', '', 42];

const applyRefusals = [
  { name: 'nothing staged', damage: (dir) => rmSync(join(dir, STAGED), { recursive: true }), error: /nothing staged/ },
  { name: 'manifest missing', damage: (dir) => rmSync(join(dir, STAGED, MANIFEST)), error: /\.complete\.json is missing/ },
  { name: 'manifest empty', damage: (dir) => writeFileSync(join(dir, STAGED, MANIFEST), ''), error: /is unreadable/ },
  {
    name: 'manifest torn',
    damage: (dir) => changeTree(dir, [[`${STAGED}/${MANIFEST}`, '{"version":"1.0.1","entries":[{"pa']]),
    error: /is unreadable/,
  },
  { name: 'manifest not an object', damage: (dir) => writeFileSync(join(dir, STAGED, MANIFEST), '[]'), error: /malformed/ },
  // Read as they are, these would block --apply for ever or make it swallow memory without end.
  ...[
    ['a FIFO', (path) => spawnSync('mkfifo', [path])],
    ['a link to /dev/zero', (path) => symlinkSync('/dev/zero', path)],
    ['a directory', (path) => mkdirSync(path)],
  ].map(([kind, make]) => ({
    name: `manifest that is ${kind}`,
    damage: (dir) => {
      rmSync(join(dir, STAGED, MANIFEST));
      make(join(dir, STAGED, MANIFEST));
    },
    error: /refusing \.staged\/\.complete\.json: not a regular file/,
    withinMs: 1000,
  })),
  {
    name: 'a manifest larger than any Engine needs',
    damage: (dir) => truncateSync(join(dir, STAGED, MANIFEST), MANIFEST_MAX_BYTES + 1),
    error: /refusing \.staged\/\.complete\.json: larger than 67108864 bytes/,
    withinMs: 1000,
  },
  {
    name: 'a staged file changed after sealing',
    damage: (dir) => writeFileSync(join(dir, STAGED, 'index.html'), 'changed'),
    error: /\.staged\/index\.html does not match/,
  },
  { name: 'a staged file missing', damage: (dir) => rmSync(join(dir, STAGED, 'new-only.txt')), error: /new-only\.txt is missing/ },
  {
    name: 'a staged file the manifest does not list',
    damage: (dir) => writeFileSync(join(dir, STAGED, 'extra.txt'), 'extra'),
    error: /extra\.txt is not in \.complete\.json/,
  },
  ...UNSAFE_PATHS.map((path) => ({
    name: `manifest entry ${JSON.stringify(path)}`,
    damage: (dir) => editManifest(dir, (manifest) => manifest.entries.push({ path, type: 'file', size: 0, sha256: sha256('') })),
    error: /refusing unsafe name in \.staged\/\.complete\.json/,
  })),
  {
    name: 'a symbolic link inside .staged',
    damage: (dir) => symlinkSync(join(outside, 'outside.txt'), join(dir, STAGED, 'lib', 'link')),
    error: /refusing symbolic link \.staged\/lib\/link/,
  },
  { name: '.staged is a symbolic link', damage: moveStagedAwayBehindLink, error: /refusing \.staged: not a plain directory/ },
  { name: 'staged version lacks apply-update.mjs', damage: resealWithout('apply-update.mjs'), error: /lacks apply-update\.mjs/ },
  { name: 'staged version lacks orvane-engine.mjs', damage: resealWithout('orvane-engine.mjs'), error: /lacks orvane-engine\.mjs/ },
  {
    name: 'a symbolic link in the current version',
    damage: (dir) => symlinkSync(outside, join(dir, 'link')),
    error: /refusing symbolic link link$/m,
  },
  { name: 'an empty marker', damage: (dir) => writeFileSync(join(dir, MARKER), ''), error: /an update is unfinished/ },
  { name: 'a torn marker', damage: (dir) => writeFileSync(join(dir, MARKER), '{"sta'), error: /an update is unfinished/ },
  { name: 'a marker that is a directory', damage: (dir) => mkdirSync(join(dir, MARKER)), error: /an update is unfinished/ },
  { name: 'a stray .previous', damage: (dir) => mkdirSync(join(dir, '.previous')), error: /\.previous exists without/ },
];

// Damage done to a tree that --apply left half swapped.
const rollbackDespite = [
  { name: 'an empty marker', damage: (dir) => writeFileSync(join(dir, MARKER), '') },
  { name: 'a torn marker', damage: (dir) => writeFileSync(join(dir, MARKER), '{"state":"appl') },
  {
    name: 'a marker that is a directory',
    damage: (dir) => {
      rmSync(join(dir, MARKER));
      changeTree(dir, [[`${MARKER}/inside`, 'x']]);
    },
  },
  {
    name: 'a marker naming paths outside',
    damage: (dir) => writeFileSync(join(dir, MARKER), JSON.stringify({
      state: 'applied', from: '../..', entries: ['../outside.txt', join(outside, 'outside.txt')],
    })),
  },
  { name: 'a scratch marker that is a directory', damage: (dir) => changeTree(dir, [[`${MARKER}.tmp/inside`, 'x']]) },
  { name: 'a symbolic link planted in .previous', damage: (dir) => symlinkSync(join(outside, 'outside.txt'), join(dir, '.previous', 'planted')) },
  { name: 'a symbolic link planted in .staged', damage: (dir) => symlinkSync(outside, join(dir, STAGED, 'planted')) },
];

describe('bad input', () => {
  for (const { name, damage, error, withinMs } of applyRefusals) {
    test(`--apply refuses ${name} and changes nothing`, async () => {
      const dir = copyOf();
      damage(dir);
      await assertRefuses(dir, '--apply', error, withinMs);
      assert.deepEqual(snapshot(outside), outsideTree);
    });
  }

  for (const { name, damage } of rollbackDespite) {
    test(`--rollback of a half-swapped tree restores the old version despite ${name}`, async () => {
      const dir = copyOf(await halfSwapped());
      damage(dir);
      await assertSucceeds(dir, '--rollback');
      assert.deepEqual(snapshot(dir), template.oldTree);
      assert.deepEqual(snapshot(outside), outsideTree);
    });
  }

  test('--rollback refuses a .previous that is a symbolic link and touches nothing', async () => {
    const dir = copyOf();
    writeFileSync(join(dir, MARKER), '{}');
    symlinkSync(outside, join(dir, '.previous'));
    await assertRefuses(dir, '--rollback', /refusing \.previous: not a plain directory/);
    assert.deepEqual(snapshot(outside), outsideTree);
  });

  for (const [name, damage] of [['empty', (path) => writeFileSync(path, '')], ['a directory', (path) => mkdirSync(path)]]) {
    test(`--commit after --apply refuses a marker that is ${name}, then --rollback restores`, async () => {
      const dir = copyOf();
      await assertSucceeds(dir, '--apply');
      rmSync(join(dir, MARKER));
      damage(join(dir, MARKER));
      await assertRefuses(dir, '--commit', /the update is not applied \(\.update-pending\.json: unreadable\)/);
      await assertSucceeds(dir, '--rollback');
      assert.deepEqual(snapshot(dir), template.oldTree);
    });
  }
});

// The Engine on its real port 127.0.0.1:9876, started from a temporary copy.
describe('the Engine\'s install update action', () => {
  test('POST /api/update stages the next version and exits with 95; swapped in, it reports that version', async (t) => {
    const dir = copyReferenceEngine();
    const engine = await startHealthyEngine(t, dir);
    const reply = await request({ method: 'POST', path: '/api/update', headers: { Host: OWN_HOST }, deadlineMs: STAGING_DEADLINE_MS });
    assert.equal(reply.status, 202);
    assert.deepEqual(JSON.parse(reply.body),
      { status: 'updating', pid: engine.child.pid, version: VERSION, next_version: NEXT_VERSION });
    assert.equal(await exitCodeWithin(engine, EXIT_DEADLINE_MS), 95);

    // The staged copy differs from the running version in package.json's version only.
    const staged = join(dir, STAGED);
    const current = snapshot(dir, [STAGED]);
    const stagedTree = snapshot(staged, [MANIFEST]);
    assert.deepEqual(Object.keys(stagedTree), Object.keys(current));
    for (const path of Object.keys(current)) if (path !== 'package.json') assert.equal(stagedTree[path], current[path], path);
    const readPackage = (root) => JSON.parse(readFileSync(join(root, 'package.json'), 'utf8'));
    assert.deepEqual(readPackage(staged), { ...readPackage(dir), version: NEXT_VERSION });
    assert.equal(JSON.parse(readFileSync(join(staged, MANIFEST), 'utf8')).version, NEXT_VERSION);

    await assertSucceeds(dir, '--apply'); // it verifies the manifest against every staged file
    const updated = await startHealthyEngine(t, dir);
    const health = JSON.parse((await request({ path: '/health' })).body);
    assert.deepEqual(health, { status: 'ok', version: NEXT_VERSION, pid: updated.child.pid });
    await stopEngine(updated);
    await assertSucceeds(dir, '--commit');
    assert.deepEqual(snapshot(dir), stagedTree);
  });

  test('an Engine directory it may not write: refused, naming the system\'s package manager', async (t) => {
    // As a system-wide installation is: readable by the user the Engine runs as, not writable.
    const dir = copyReferenceEngine(join(SHARED, 'system-wide'));
    chmodSync(dir, 0o555);
    t.after(() => chmodSync(dir, 0o755));
    const engine = await startHealthyEngine(t, dir, AS_USER);
    const reply = await request({
      method: 'POST', path: '/api/update', headers: { Host: OWN_HOST }, deadlineMs: STAGING_DEADLINE_MS,
    });
    assert.equal(reply.status, 403);
    assert.equal(JSON.parse(reply.body).error,
      'cannot stage the update: the Engine directory is not writable: updates come from the system\'s package manager');
    assert.deepEqual(readdirSync(dir).filter((name) => RESERVED.has(name)), []);
    assert.equal((await request({ path: '/health' })).status, 200);
    assert.equal(engine.child.exitCode, null);
  });

  test('a package-managed Engine directory, writable as it is to root: refused with its reason, nothing written', async (t) => {
    const dir = markPackageManaged(copyReferenceEngine());
    const before = everything(dir);
    const engine = await startHealthyEngine(t, dir);
    const reply = await request({
      method: 'POST', path: '/api/update', headers: { Host: OWN_HOST }, deadlineMs: STAGING_DEADLINE_MS,
    });
    assert.equal(reply.status, 403);
    assert.deepEqual(JSON.parse(reply.body), {
      error: 'cannot stage the update: the Engine is installed by the system\'s package manager (.package-managed): it updates with its package',
      refused: 'package-managed',
    });
    assert.deepEqual(everything(dir), before);
    assert.equal((await request({ path: '/health' })).status, 200);
    assert.equal(engine.child.exitCode, null);
  });

  test('a client that is gone before the staging ends: the staged update still ends in exit 95', async (t) => {
    // Enough files that the staging surely outlasts the client.
    const dir = copyReferenceEngine();
    changeTree(dir, Array.from({ length: 200 }, (_, index) => [`bulk/${index}.txt`, `${index}\n`]));
    const engine = await startHealthyEngine(t, dir);
    const client = net.connect(PORT, '127.0.0.1');
    await once(client, 'connect');
    client.write(`POST /api/update HTTP/1.1\r\nHost: ${OWN_HOST}\r\nContent-Length: 0\r\n\r\n`);
    await waitUntil(() => existsSync(join(dir, STAGED)), 'the staging under way');
    client.resetAndDestroy();
    assert.equal(await exitCodeWithin(engine, STAGING_DEADLINE_MS), 95);
    assert.ok(existsSync(join(dir, STAGED, MANIFEST)), 'the staging was not finished');
  });

  describe('refused', () => {
    let dir;
    let engine;
    before(async () => {
      dir = copyReferenceEngine();
      engine = startEngine(dir);
      await waitForHealth(engine);
    });
    after(() => stopEngine(engine));

    const refused = [
      { name: 'foreign Origin', status: 403, headers: { Origin: 'http://evil.example' } },
      { name: 'foreign Host', status: 403, headers: { Host: 'evil.example:9876' } },
      { name: 'cross-site fetch', status: 403, headers: { 'Sec-Fetch-Site': 'cross-site' } },
      { name: 'GET', status: 405, method: 'GET', allow: 'POST' },
      { name: 'an earlier update still pending', status: 409, pending: true },
    ];
    for (const { name, status, method = 'POST', headers = {}, allow, pending } of refused) {
      test(`${name} -> ${status}: nothing staged, the Engine keeps running`, async (t) => {
        if (pending) {
          writeFileSync(join(dir, MARKER), '{}');
          t.after(() => rmSync(join(dir, MARKER)));
        }
        const sent = { Host: OWN_HOST, ...headers };
        const reply = await request({ method, path: '/api/update', headers: sent, deadlineMs: STAGING_DEADLINE_MS });
        assert.equal(reply.status, status);
        if (allow) assert.equal(reply.headers.allow, allow);
        assert.equal(existsSync(join(dir, STAGED)), false);
        assert.equal((await request({ path: '/health' })).status, 200);
        assert.equal(engine.child.exitCode, null);
      });
    }

    test('the page offers 安装更新 beside 重启引擎', async () => {
      const page = (await request({ path: '/' })).body;
      assert.match(page, /<button id="restart" type="button">重启引擎<\/button><button id="update" type="button">安装更新<\/button>/);
    });
  });
});
