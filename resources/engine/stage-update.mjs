// Stages the next version of the reference Engine into .staged/: a copy of the current version with
// the patch number raised, flushed to disk and sealed with the manifest apply-update.mjs verifies.
// The Engine runs it as `node stage-update.mjs <engine-dir>`, in a process of its own so that copying
// a large Engine never holds up its requests; it answers with one JSON line on stdout.
import { closeSync, lstatSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { basename, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  MARKER, PACKAGE_MANAGED, RESERVED, STAGED, copyFileDurably, isPackageManaged, lockUpdates, removeTree, syncDir,
  writeFileDurably, writeManifest,
} from './apply-update.mjs';

/** Thrown while an earlier update still waits for its commit or rollback, or is being carried out. */
export class UpdatePendingError extends Error {}

/** Thrown when the Engine directory is not ours to change, as in an installation for the whole system. */
export class ReadOnlyEngineError extends Error {}

/** Thrown when a system package installed the Engine: only the package manager changes its files, for anyone. */
export class PackageManagedEngineError extends Error {}

const NOT_WRITABLE = ['EACCES', 'EPERM', 'EROFS'];

/** Stages a copy of the version in engineDir with the next patch number; returns that number. */
export function stageUpdate(engineDir) {
  // Before the lock, whose file would be a first change.
  if (isPackageManaged(engineDir)) {
    throw new PackageManagedEngineError(
      `the Engine is installed by the system's package manager (${PACKAGE_MANAGED}): it updates with its package`);
  }
  const lock = lockStaging(engineDir);
  try {
    if (lstatSync(join(engineDir, MARKER), { throwIfNoEntry: false })) {
      throw new UpdatePendingError('an earlier update is not finished');
    }
    return stageCopy(engineDir);
  } finally {
    closeSync(lock);
  }
}

/** The update lock, so that no update-script run moves entries in or out of .staged meanwhile. */
function lockStaging(engineDir) {
  let lock;
  try {
    lock = lockUpdates(engineDir);
  } catch (error) {
    if (!NOT_WRITABLE.includes(error.code)) throw error;
    throw new ReadOnlyEngineError('the Engine directory is not writable: updates come from the system\'s package manager');
  }
  if (lock === undefined) throw new UpdatePendingError('an update is under way');
  return lock;
}

function stageCopy(engineDir) {
  const staged = join(engineDir, STAGED);
  removeTree(staged); // an earlier staging, complete or not
  mkdirSync(staged);
  for (const name of readdirSync(engineDir).sort()) {
    if (!RESERVED.has(name)) copyEntry(join(engineDir, name), join(staged, name));
  }
  const version = raisePatch(join(staged, 'package.json'));
  syncDir(staged);
  syncDir(engineDir);
  writeManifest(staged, version); // last: until it exists the staging counts as incomplete
  return version;
}

/** Copies a file or a directory tree, flushing each file and directory. */
function copyEntry(from, to) {
  const stat = lstatSync(from);
  if (stat.isFile()) return copyFileDurably(from, to);
  if (!stat.isDirectory()) throw new Error(`cannot stage ${from}: not a plain file or directory`);
  mkdirSync(to);
  for (const name of readdirSync(from).sort()) copyEntry(join(from, name), join(to, name));
  syncDir(to);
}

/** Raises the patch number of package.json's "version" (1.0.0 -> 1.0.1) and returns it. */
function raisePatch(path) {
  const pkg = JSON.parse(readFileSync(path, 'utf8'));
  const parts = /^(\d+)\.(\d+)\.(\d+)$/.exec(pkg.version);
  if (!parts) throw new Error(`cannot raise version ${JSON.stringify(pkg.version)}`);
  pkg.version = `${parts[1]}.${parts[2]}.${Number(parts[3]) + 1}`;
  writeFileDurably(path, `${JSON.stringify(pkg, null, 2)}\n`);
  return pkg.version;
}

/** The JSON line the Engine reads: the staged version, or why there is none. */
function stagingReport(engineDir) {
  try {
    return { next_version: stageUpdate(engineDir) };
  } catch (error) {
    const message = String(error?.message ?? error).replace(/\s+/g, ' ');
    if (error instanceof UpdatePendingError) return { refused: 'pending', error: message };
    if (error instanceof ReadOnlyEngineError) return { refused: 'read-only', error: message };
    if (error instanceof PackageManagedEngineError) return { refused: 'package-managed', error: message };
    return { refused: 'failed', error: message };
  }
}

// Runs when node is started on this file; the update tests import stageUpdate instead.
if (basename(process.argv[1] ?? '') === basename(fileURLToPath(import.meta.url))) {
  const report = stagingReport(process.argv[2] ?? '.');
  console.log(JSON.stringify(report));
  process.exitCode = report.next_version === undefined ? 1 : 0;
}
