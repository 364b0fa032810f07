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
// Every change is a rename inside this directory, or a flushed write under a scratch name followed
// by a rename, each flushed to disk before the next; a crash leaves a state that --rollback reads
// from the directory alone.
//   --apply    refuses while a marker exists (the Shell rolls back first); verifies .staged fully
//              before its first change, so a refusal leaves everything as it was.
//   --commit   needs a marker saying "applied"; without a marker there is nothing to commit (exit 0).
//   --rollback restores .previous and discards .staged; without a marker it does nothing (exit 0).
import { createHash } from 'node:crypto';
import {
  closeSync, copyFileSync, fsyncSync, lstatSync, mkdirSync, openSync, readFileSync, readdirSync,
  renameSync, rmSync, writeFileSync,
} from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const STAGED = '.staged';
export const MANIFEST = '.complete.json';
export const MARKER = '.update-pending.json';
const PREVIOUS = '.previous';
const PREVIOUS_COMPLETE = '.complete';
// Leftovers of an interrupted step; deleting them is always safe.
const SCRATCH = ['.previous.tmp', '.discard', `${MARKER}.tmp`];
const [PREVIOUS_TMP, DISCARD, MARKER_TMP] = SCRATCH;
// The names inside .staged and .previous are reserved too, so that no version entry can pose as them.
export const RESERVED = new Set([STAGED, PREVIOUS, MARKER, MANIFEST, PREVIOUS_COMPLETE, ...SCRATCH]);
// The Shell finds the Engine directory by orvane-engine.mjs and runs this script from it, so neither
// may be missing for an instant: they are copied aside and replaced in place, never moved out.
const ANCHORS = ['orvane-engine.mjs', 'apply-update.mjs'];
const ENGINE_DIR = dirname(fileURLToPath(import.meta.url));
const USAGE = 'usage: node apply-update.mjs --apply | --commit | --rollback';
const RENAME_ATTEMPTS = 20;

// Test hook, never set in production: ORVANE_UPDATE_CRASH_AFTER=N kills this process right after
// its Nth durable step, so that tests can interrupt every step.
const crashAfter = Number(process.env.ORVANE_UPDATE_CRASH_AFTER) || 0;
let stepsDone = 0;

/** Marks the end of one durable step: everything it changed is on disk. */
function stepDone() {
  stepsDone += 1;
  if (stepsDone === crashAfter) process.kill(process.pid, 'SIGKILL');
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

/** Renames (replacing a file of that name); atomic, as both names lie in the Engine directory. */
function rename(from, to) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return renameSync(from, to);
    } catch (error) {
      // On Windows a virus scanner or the search indexer may hold a handle for a moment.
      const transient = process.platform === 'win32' && ['EACCES', 'EBUSY', 'EPERM'].includes(error.code);
      if (!transient || attempt === RENAME_ATTEMPTS) throw error;
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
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

/** Deletes an entry and all it holds; rm unlinks a link rather than following it. */
function remove(path) {
  rmSync(path, { recursive: true, force: true, maxRetries: 3 });
  syncDir(dirname(path));
}

/** Removes a directory so that it vanishes at once: renamed to scratch first, then deleted. */
function discard(dir, name) {
  if (!entryAt(join(dir, name))) return;
  remove(join(dir, DISCARD));
  rename(join(dir, name), join(dir, DISCARD));
  syncDir(dir);
  stepDone();
  remove(join(dir, DISCARD));
  stepDone();
}

function clearScratch(dir) {
  for (const name of SCRATCH) remove(join(dir, name));
}

/** Replaces the marker in one rename, so that it is never seen half written. */
function writeMarker(dir, record) {
  remove(join(dir, MARKER_TMP));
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
  remove(join(dir, MARKER)); // a directory of that name counts as a marker too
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

function readManifest(staged) {
  const where = `${STAGED}/${MANIFEST}`;
  let manifest;
  try {
    manifest = JSON.parse(readFileSync(join(staged, MANIFEST), 'utf8'));
  } catch (error) {
    refuse(`staged update is incomplete: ${where} ${error.code === 'ENOENT' ? 'is missing' : 'is unreadable'}`);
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
    remove(join(dir, name)); // a half-deleted entry is still new and deleted by a rerun
    stepDone();
  }
  remove(join(dir, PREVIOUS, PREVIOUS_COMPLETE));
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

const commands = new Map([['--apply', apply], ['--commit', commit], ['--rollback', rollback]]);

function main(args) {
  const command = args.length === 1 ? commands.get(args[0]) : undefined;
  if (!command) {
    console.error(USAGE);
    return 2;
  }
  try {
    console.log(`apply-update: ${command(ENGINE_DIR)}`);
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
