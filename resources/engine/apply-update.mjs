// Swaps Engine versions for the Shell, which runs it in the Engine directory as
// `node apply-update.mjs --apply | --commit | --rollback` and reads only its exit code (0 = success).
//
// The version is every entry of this directory except the RESERVED names below. During a swap:
//   .staged/               the next version; complete once .staged/.complete.json lists every
//                          directory and file in it (files with size and sha256) and all match
//   .update-pending.json   the marker: present from the first change --apply makes to the last step
//                          of --commit or --rollback. Its "state" is read by --commit only; a
//                          rollback never needs it, so a torn or foreign marker still rolls back.
//   .previous/             the version being replaced. .previous/.complete appears once all of it
//                          is in there: from then on every entry here but the anchors is new.
//   .update.lock           one run of this script (or of the Engine's stager) at a time: --apply takes
//                          it before its first change and holds it to its end; --commit and --rollback
//                          wait for it, then act on what they find. It stays once made.
//   .package-managed       put here by a system package that installed this Engine: its files are the
//                          package manager's, so nothing here changes them, not even run as root. --apply
//                          refuses; --commit and --rollback find nothing to do, or refuse a marker.
// Every change is a rename inside this directory, or a flushed write under a scratch name followed
// by a rename, each flushed to disk before the next; a crash leaves a state that --rollback reads
// from the directory alone.
//   --apply    refuses while a marker exists (the Shell rolls back first); verifies .staged fully
//              before its first change, so a refusal leaves everything as it was.
//   --commit   needs a marker saying "applied"; without a marker there is nothing to commit (exit 0).
//   --rollback restores .previous and discards .staged; without a marker it does nothing (exit 0).
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  chmodSync, closeSync, constants, copyFileSync, fstatSync, fsyncSync, lstatSync, mkdirSync, openSync, readFileSync,
  readSync, readdirSync, renameSync, rmSync, writeFileSync,
} from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const STAGED = '.staged';
export const MANIFEST = '.complete.json';
export const MARKER = '.update-pending.json';
export const LOCK = '.update.lock';
export const PACKAGE_MANAGED = '.package-managed';
const PREVIOUS = '.previous';
const PREVIOUS_COMPLETE = '.complete';
// Leftovers of an interrupted step; deleting them is always safe.
const SCRATCH = ['.previous.tmp', '.discard', `${MARKER}.tmp`];
const [PREVIOUS_TMP, DISCARD, MARKER_TMP] = SCRATCH;
// The names inside .staged and .previous are reserved too, so that no version entry can pose as them.
export const RESERVED = new Set([STAGED, PREVIOUS, MARKER, MANIFEST, PREVIOUS_COMPLETE, LOCK, ...SCRATCH]);
// The Shell finds the Engine directory by orvane-engine.mjs and runs this script from it, so neither
// may be missing for an instant: they are copied aside and replaced in place, never moved out.
const ANCHORS = ['orvane-engine.mjs', 'apply-update.mjs'];
const ENGINE_DIR = dirname(fileURLToPath(import.meta.url));
const USAGE = 'usage: node apply-update.mjs --apply | --commit | --rollback';
const RENAME_ATTEMPTS = 20;
// A manifest entry takes some 150 bytes, so this allows for hundreds of thousands of files while a
// hostile manifest cannot exhaust memory.
export const MANIFEST_MAX_BYTES = 64 * 1024 * 1024;
// --commit and --rollback wait this long for a run that holds the lock: far longer than an --apply of
// a large Engine on a slow disk takes, and well inside the Shell's ten-minute limit on a run, so that
// a run that gives up still ends by itself and says why.
const LOCK_WAIT_MS = 5 * 60_000;
const LOCK_RETRY_MS = 100;
const FLOCK_TAKEN = 75; // flock's exit code when the lock stayed taken
// libuv opens a file sharing nothing with this flag on Windows; Node passes it on as it is, although
// fs.constants does not name it.
const UV_FS_O_EXLOCK = 0x10000000;

// Test hooks, never set in production: ORVANE_UPDATE_CRASH_AFTER=N kills this process right after
// its Nth durable step, so that tests can interrupt every step; ORVANE_UPDATE_STOP_AFTER=N stops it
// there (0: as soon as it holds the lock), so that tests can run a second script beside a live one.
const crashAfter = Number(process.env.ORVANE_UPDATE_CRASH_AFTER) || 0;
const stopAfter = Number(process.env.ORVANE_UPDATE_STOP_AFTER ?? -1);
let stepsDone = 0;

function testHooks() {
  if (stepsDone === crashAfter && crashAfter > 0) process.kill(process.pid, 'SIGKILL');
  if (stepsDone === stopAfter) process.kill(process.pid, 'SIGSTOP');
}

/** Marks the end of one durable step: everything it changed is on disk. */
function stepDone() {
  stepsDone += 1;
  testHooks();
}

function refuse(message) {
  throw new Error(message);
}

/** The entry's lstat, or undefined when there is none; a link is never followed. */
function entryAt(path) {
  return lstatSync(path, { throwIfNoEntry: false });
}

/** Flushes a directory's list of entries, so that a rename or creation in it survives power loss. */
export function syncDir(path) {
  // Windows cannot open a directory to flush it; NTFS journals renames itself.
  if (process.platform === 'win32') return;
  const fd = openSync(path, 'r');
  try { fsyncSync(fd); } finally { closeSync(fd); }
}

/** Writes a whole file and flushes it to disk. */
export function writeFileDurably(path, data) {
  const fd = openSync(path, 'w');
  try { writeFileSync(fd, data); fsyncSync(fd); } finally { closeSync(fd); }
}

/** Copies a file (with its mode) and flushes the copy to disk. */
export function copyFileDurably(from, to) {
  copyFileSync(from, to);
  const fd = openSync(to, 'r+'); // Windows flushes only a handle opened for writing
  try { fsyncSync(fd); } finally { closeSync(fd); }
}

function pause(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

/** Renames (replacing a file of that name); atomic, as both names lie in the Engine directory. */
function rename(from, to) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return renameSync(from, to);
    } catch (error) {
      // On Windows a virus scanner or the search indexer may hold a handle for a moment.
      const transient = process.platform === 'win32' && ['EACCES', 'EBUSY', 'EPERM'].includes(error.code);
      if (!transient || attempt === RENAME_ATTEMPTS) throw error;
      pause(100);
    }
  }
}

/** Moves one entry between two directories in one rename; a durable step. */
function move(name, fromDir, toDir) {
  rename(join(fromDir, name), join(toDir, name));
  syncDir(toDir);
  syncDir(fromDir);
  stepDone();
}

/**
 * Gives every directory in a tree its owner's full access: nothing in a directory without write and
 * search permission can be deleted, and a version may well hold read-only directories.
 */
function makeRemovable(path) {
  const stat = entryAt(path);
  if (!stat?.isDirectory()) return;
  if ((stat.mode & 0o700) !== 0o700) chmodSync(path, (stat.mode & 0o7777) | 0o700);
  for (const name of readdirSync(path)) makeRemovable(join(path, name));
}

/** Deletes an entry and all it holds, whatever the modes in it; rm unlinks a link rather than following it. */
export function removeTree(path) {
  makeRemovable(path);
  rmSync(path, { recursive: true, force: true, maxRetries: 3 });
  syncDir(dirname(path));
}

/** Removes a directory so that it vanishes at once: renamed to scratch first, then deleted. */
function discard(dir, name) {
  if (!entryAt(join(dir, name))) return;
  removeTree(join(dir, DISCARD));
  rename(join(dir, name), join(dir, DISCARD));
  syncDir(dir);
  stepDone();
  removeTree(join(dir, DISCARD));
  stepDone();
}

function clearScratch(dir) {
  for (const name of SCRATCH) removeTree(join(dir, name));
}

// One run at a time per Engine directory, by a lock that the system lets go of when its holder dies,
// however it dies, so that a killed run never blocks the next one. Node offers no such lock itself:
// - on Linux, flock(2) on the lock file, taken by the flock program on a descriptor it shares with
//   this process; the lock belongs to the open file, which stays ours after the program has ended;
// - on Windows, the lock file opened sharing nothing (libuv's UV_FS_O_EXLOCK), which no other run
//   can open until we close it or die.
// A file or directory holding a pid instead would outlive a killed holder, and a pid can be reused.

/** Runs flock on fd, waiting up to waitMs (0: not at all); whether the lock is now ours. */
function flock(fd, waitMs) {
  const wait = waitMs > 0 ? ['--timeout', String(waitMs / 1000)] : ['--nonblock'];
  const run = spawnSync('flock', ['--exclusive', '--conflict-exit-code', String(FLOCK_TAKEN), ...wait, '3'], {
    stdio: ['ignore', 'ignore', 'pipe', fd], encoding: 'utf8',
  });
  if (run.error) refuse(`cannot lock ${LOCK}: cannot run flock: ${run.error.message}`);
  if (run.status === 0) return true;
  if (run.status === FLOCK_TAKEN) return false;
  return refuse(`cannot lock ${LOCK}: ${run.stderr.trim() || `flock ended with ${run.status ?? run.signal}`}`);
}

/** Linux: the lock file's descriptor once its flock is ours, or undefined when it stayed taken. */
function takeFlock(path, waitMs) {
  // Never through a link planted in the lock file's place.
  const fd = openSync(path, constants.O_RDWR | constants.O_CREAT | constants.O_NOFOLLOW, 0o644);
  let locked = false;
  try {
    locked = flock(fd, waitMs);
    return locked ? fd : undefined;
  } finally {
    if (!locked) closeSync(fd);
  }
}

/** Windows: the lock file opened sharing nothing, or undefined while another run still has it open. */
function takeExclusiveOpen(path, waitMs) {
  const deadline = Date.now() + waitMs;
  for (;;) {
    try {
      return openSync(path, constants.O_RDWR | constants.O_CREAT | UV_FS_O_EXLOCK, 0o644);
    } catch (error) {
      if (error.code !== 'EBUSY') throw error;
      if (Date.now() >= deadline) return undefined;
    }
    pause(LOCK_RETRY_MS);
  }
}

/**
 * Takes the update lock of the Engine directory dir, waiting up to waitMs for a run that holds it
 * (calling onWait once first); gives the descriptor that holds it (closing it lets the lock go), or
 * undefined when the lock stayed taken. Errors opening the lock file are thrown as they are.
 */
export function lockUpdates(dir, { waitMs = 0, onWait = () => {} } = {}) {
  const take = process.platform === 'win32' ? takeExclusiveOpen : takeFlock;
  const path = join(dir, LOCK);
  const fd = take(path, 0);
  if (fd !== undefined || waitMs <= 0) return fd;
  onWait();
  return take(path, waitMs);
}

/** Replaces the marker in one rename, so that it is never seen half written. */
function writeMarker(dir, record) {
  removeTree(join(dir, MARKER_TMP));
  writeFileDurably(join(dir, MARKER_TMP), `${JSON.stringify(record)}\n`);
  rename(join(dir, MARKER_TMP), join(dir, MARKER));
  syncDir(dir);
  stepDone();
}

/** The marker's state, or undefined when it is not a readable marker file. */
function markerState(dir) {
  const path = join(dir, MARKER);
  if (!entryAt(path)?.isFile()) return undefined;
  try {
    const { state } = JSON.parse(readFileSync(path, 'utf8')) ?? {};
    return typeof state === 'string' ? state : undefined;
  } catch {
    return undefined;
  }
}

/** The last step of --commit and --rollback: with the marker gone the swap counts as finished. */
function removeMarker(dir) {
  removeTree(join(dir, MARKER)); // a directory of that name counts as a marker too
  stepDone();
}

/** The version number package.json states, for messages only. */
function versionOf(dir) {
  try {
    return String(JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8')).version);
  } catch {
    return 'unknown';
  }
}

function versionNames(dir) {
  return readdirSync(dir).filter((name) => !RESERVED.has(name)).sort();
}

function isAnchor(name) {
  return ANCHORS.includes(name);
}

/** Anchors last: they are swapped by replacing, after every other entry has moved. */
function anchorsLast(names) {
  return [...names.filter((name) => !isAnchor(name)), ...names.filter(isAnchor)];
}

/** One entry name: no separator, no way up, nothing Windows reads as a drive or a data stream. */
function isPlainName(name) {
  return name !== '' && name !== '.' && name !== '..' && !/[/\\:\0]/.test(name);
}

/** A manifest path must stay inside the version: plain names joined by '/', none reserved on top. */
function checkRelativePath(path, where) {
  const names = typeof path === 'string' ? path.split('/') : [];
  if (names.length === 0 || !names.every(isPlainName) || RESERVED.has(names[0])) {
    refuse(`refusing unsafe name in ${where}: ${JSON.stringify(path)}`);
  }
}

/** Every directory and file under root, sorted, as manifest entries; anything else is refused. */
export function describeTree(root, prefix = '') {
  const entries = [];
  for (const name of readdirSync(join(root, prefix)).sort()) {
    const path = prefix === '' ? name : `${prefix}/${name}`;
    if (path === MANIFEST) continue;
    const stat = lstatSync(join(root, path));
    if (stat.isDirectory()) entries.push({ path, type: 'dir' }, ...describeTree(root, path));
    else if (stat.isFile()) entries.push(describeFile(root, path));
    else refuse(`refusing ${stat.isSymbolicLink() ? 'symbolic link' : 'special file'} ${basename(root)}/${path}`);
  }
  return entries;
}

function describeFile(root, path) {
  const data = readFileSync(join(root, path));
  return { path, type: 'file', size: data.length, sha256: createHash('sha256').update(data).digest('hex') };
}

/** Seals a staged version whose files are already flushed: the manifest, written last, means complete. */
export function writeManifest(stagedDir, version) {
  const entries = describeTree(stagedDir);
  writeFileDurably(join(stagedDir, MANIFEST), `${JSON.stringify({ version, entries }, null, 1)}\n`);
  syncDir(stagedDir);
}

function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The text of the manifest, which must be a regular file of bounded size: a FIFO would block the read
 * for ever, and a link to a device or a huge file would exhaust memory.
 */
function readManifestText(path, where) {
  const stat = entryAt(path);
  if (!stat) refuse(`staged update is incomplete: ${where} is missing`);
  if (!stat.isFile()) refuse(`refusing ${where}: not a regular file`);
  if (stat.size > MANIFEST_MAX_BYTES) refuse(`refusing ${where}: larger than ${MANIFEST_MAX_BYTES} bytes`);
  // Opened so that an entry swapped since the lstat can neither block nor lead elsewhere.
  const fd = openSync(path, constants.O_RDONLY | (constants.O_NOFOLLOW ?? 0) | (constants.O_NONBLOCK ?? 0));
  try {
    const opened = fstatSync(fd);
    if (!opened.isFile() || opened.size > MANIFEST_MAX_BYTES) refuse(`refusing ${where}: it changed while being read`);
    // One byte more than the file holds tells whether it grew while being read.
    const buffer = Buffer.alloc(opened.size + 1);
    let length = 0;
    let read;
    do {
      read = readSync(fd, buffer, length, buffer.length - length, null);
      length += read;
    } while (read > 0 && length < buffer.length);
    if (length > opened.size) refuse(`refusing ${where}: it changed while being read`);
    return buffer.toString('utf8', 0, length);
  } finally {
    closeSync(fd);
  }
}

function readManifest(staged) {
  const where = `${STAGED}/${MANIFEST}`;
  const text = readManifestText(join(staged, MANIFEST), where);
  let manifest;
  try {
    manifest = JSON.parse(text);
  } catch {
    refuse(`staged update is incomplete: ${where} is unreadable`);
  }
  const wellFormed = isRecord(manifest) && typeof manifest.version === 'string'
    && Array.isArray(manifest.entries)
    && manifest.entries.every((entry) => isRecord(entry) && ['dir', 'file'].includes(entry.type));
  if (!wellFormed) refuse(`staged update is incomplete: ${where} is malformed`);
  for (const { path } of manifest.entries) checkRelativePath(path, where);
  return manifest;
}

/** Path -> what a manifest entry says about it, in a form two trees can be compared by. */
function fingerprints(entries) {
  const prints = new Map();
  for (const { path, type, size, sha256 } of entries) {
    if (prints.has(path)) refuse(`staged update is incomplete: ${MANIFEST} lists ${path} twice`);
    prints.set(path, type === 'dir' ? 'dir' : `file ${size} ${sha256}`);
  }
  return prints;
}

/** The staged version's manifest, once everything in .staged matches it exactly. */
function verifyStaged(dir) {
  const staged = join(dir, STAGED);
  const stat = entryAt(staged);
  if (!stat) refuse(`nothing staged: ${STAGED} is missing`);
  if (!stat.isDirectory()) refuse(`refusing ${STAGED}: not a plain directory`);
  const manifest = readManifest(staged);
  const listed = fingerprints(manifest.entries);
  const found = fingerprints(describeTree(staged));
  for (const [path, print] of listed) {
    if (!found.has(path)) refuse(`staged update is incomplete: ${STAGED}/${path} is missing`);
    if (found.get(path) !== print) refuse(`staged update is incomplete: ${STAGED}/${path} does not match ${MANIFEST}`);
  }
  for (const path of found.keys()) {
    if (!listed.has(path)) refuse(`staged update is incomplete: ${STAGED}/${path} is not in ${MANIFEST}`);
  }
  for (const name of ANCHORS) if (!listed.get(name)?.startsWith('file ')) refuse(`staged update lacks ${name}`);
  return manifest;
}

/** The current version's entries, each one movable as it is. */
function currentEntries(dir) {
  const names = versionNames(dir);
  for (const name of names) if (entryAt(join(dir, name)).isSymbolicLink()) refuse(`refusing symbolic link ${name}`);
  for (const name of ANCHORS) if (!entryAt(join(dir, name))?.isFile()) refuse(`the current version lacks ${name}`);
  return names;
}

function refuseUnlessIdle(dir) {
  if (entryAt(join(dir, MARKER))) refuse(`an update is unfinished (${MARKER}); run --rollback first`);
  if (entryAt(join(dir, PREVIOUS))) refuse(`${PREVIOUS} exists without ${MARKER}; remove it first`);
}

/** .previous appears in one rename, already holding flushed copies of the anchors (which stay put). */
function createPrevious(dir) {
  const scratch = join(dir, PREVIOUS_TMP);
  mkdirSync(scratch);
  for (const name of ANCHORS) copyFileDurably(join(dir, name), join(scratch, name));
  syncDir(scratch);
  rename(scratch, join(dir, PREVIOUS));
  syncDir(dir);
  stepDone();
}

/** Phase 1: the old version goes into .previous; the flag written last says all of it is there. */
function moveCurrentAside(dir, names) {
  const previous = join(dir, PREVIOUS);
  createPrevious(dir);
  for (const name of names.filter((entry) => !isAnchor(entry))) move(name, dir, previous);
  writeFileDurably(join(previous, PREVIOUS_COMPLETE), '');
  syncDir(previous);
  stepDone();
}

/** Swaps the staged version in; the previous one waits in .previous for --commit or --rollback. */
function apply(dir) {
  refuseUnlessIdle(dir);
  const manifest = verifyStaged(dir);
  const oldNames = currentEntries(dir);
  const newNames = manifest.entries.map(({ path }) => path).filter((path) => !path.includes('/'));
  const swap = { from: versionOf(dir), to: manifest.version };
  clearScratch(dir);
  // From here on a crash is undone by the --rollback the Shell runs when it finds the marker.
  writeMarker(dir, { state: 'applying', ...swap });
  moveCurrentAside(dir, oldNames);
  // Phase 2: every entry but the anchors was moved aside, so no name can clash.
  for (const name of anchorsLast(newNames)) move(name, join(dir, STAGED), dir);
  discard(dir, STAGED); // only the manifest is left in it
  // Only now may --commit drop the previous version.
  writeMarker(dir, { state: 'applied', ...swap });
  return `applied ${swap.from} -> ${swap.to}`;
}

/** Keeps the applied version: the previous one goes in one step, then the marker. */
function commit(dir) {
  if (!entryAt(join(dir, MARKER))) return 'nothing to commit';
  const state = markerState(dir);
  if (state !== 'applied') refuse(`the update is not applied (${MARKER}: ${state ?? 'unreadable'}); run --rollback`);
  // Once .previous is gone a rollback keeps the new version, which is whole.
  discard(dir, PREVIOUS);
  clearScratch(dir);
  removeMarker(dir);
  return `committed ${versionOf(dir)}`;
}

/** Phase 2 had begun, so every entry but the anchors is new; the flag goes once they are gone. */
function dropNewEntries(dir) {
  for (const name of versionNames(dir).filter((entry) => !isAnchor(entry))) {
    removeTree(join(dir, name)); // a half-deleted entry is still new and deleted by a rerun
    stepDone();
  }
  removeTree(join(dir, PREVIOUS, PREVIOUS_COMPLETE));
  stepDone();
}

/** What .previous holds of the previous version; anything a swap never puts there is discarded with it. */
function savedNames(previous) {
  return readdirSync(previous).sort().filter((name) => {
    const saved = !RESERVED.has(name) && !lstatSync(join(previous, name)).isSymbolicLink();
    if (!saved) console.error(`apply-update: ignoring ${PREVIOUS}/${name}`);
    return saved;
  });
}

/** The path of .previous if a swap moved anything aside; anything but a plain directory is refused. */
function findPrevious(dir) {
  const previous = join(dir, PREVIOUS);
  const stat = entryAt(previous);
  if (stat && !stat.isDirectory()) refuse(`refusing ${PREVIOUS}: not a plain directory`);
  return stat ? previous : undefined;
}

/** Puts the version in .previous back in place, whichever phase the swap stopped in. */
function restorePrevious(dir, previous) {
  if (entryAt(join(previous, PREVIOUS_COMPLETE))) dropNewEntries(dir);
  const names = anchorsLast(savedNames(previous));
  for (const name of names) {
    // Outside phase 2 an entry is either still here or in .previous, never both.
    if (!isAnchor(name) && entryAt(join(dir, name))) refuse(`cannot restore ${name}: it is both here and in ${PREVIOUS}`);
  }
  for (const name of names) move(name, previous, dir);
  discard(dir, PREVIOUS);
}

/** Returns the directory to the previous version from whatever state a swap stopped in. */
function rollback(dir) {
  const marker = entryAt(join(dir, MARKER));
  if (!marker) return 'nothing to roll back';
  const previous = findPrevious(dir);
  // Tells a --commit after a crash in here that the swap is being undone.
  if (marker.isFile()) writeMarker(dir, { state: 'rolling-back' });
  // Without .previous nothing was moved aside yet, or a commit already dropped it: the tree is whole.
  if (previous) restorePrevious(dir, previous);
  discard(dir, STAGED); // this attempt is over; the Engine stages afresh for the next one
  clearScratch(dir);
  removeMarker(dir);
  return `rolled back; version ${versionOf(dir)}`;
}

// How long each command waits for another run to let the lock go: --apply starts only on an idle
// directory, while the Shell's --commit and --rollback must act on whatever a run in progress leaves.
const commands = new Map([
  ['--apply', { run: apply, waitMs: 0 }],
  ['--commit', { run: commit, waitMs: LOCK_WAIT_MS }],
  ['--rollback', { run: rollback, waitMs: LOCK_WAIT_MS }],
]);

/** Whether a system package installed the Engine in dir (and so updates it). */
export function isPackageManaged(dir) {
  return entryAt(join(dir, PACKAGE_MANAGED)) !== undefined;
}

/**
 * In a package-managed directory, before any lock file is made: what a command that has nothing to do
 * says, or a refusal; nothing elsewhere, where the command runs as usual.
 */
function packageManagedOutcome(dir, argument) {
  if (!isPackageManaged(dir)) return undefined;
  if (argument === '--apply' || entryAt(join(dir, MARKER))) {
    refuse(`this Engine is installed by the system's package manager (${PACKAGE_MANAGED}) `
      + 'and updates with its package, never in place');
  }
  return argument === '--commit' ? 'nothing to commit' : 'nothing to roll back';
}

/** Holds the update lock for the rest of this run, or refuses when another run keeps it. */
function lockForRun(argument, waitMs) {
  const onWait = () => console.error(`apply-update ${argument}: waiting for another run of the update script to end`);
  if (lockUpdates(ENGINE_DIR, { waitMs, onWait }) !== undefined) return;
  if (waitMs <= 0) refuse(`another run of the update script is under way (${LOCK})`);
  refuse(`another run of the update script still holds ${LOCK} after ${waitMs / 1000} s`);
}

function main(args) {
  const command = args.length === 1 ? commands.get(args[0]) : undefined;
  if (!command) {
    console.error(USAGE);
    return 2;
  }
  try {
    const outcome = packageManagedOutcome(ENGINE_DIR, args[0]);
    if (outcome !== undefined) {
      console.log(`apply-update: ${outcome}`);
      return 0;
    }
    lockForRun(args[0], command.waitMs); // the system lets it go when this process ends
    testHooks();
    console.log(`apply-update: ${command.run(ENGINE_DIR)}`);
    return 0;
  } catch (error) {
    console.error(`apply-update ${args[0]}: ${String(error?.message ?? error).replace(/\s+/g, ' ')}`);
    return 1;
  }
}

// Runs when node is started on this file; the stager only imports its manifest code.
if (basename(process.argv[1] ?? '') === basename(fileURLToPath(import.meta.url))) {
  process.exitCode = main(process.argv.slice(2));
}
