// Preloaded into the update script by its tests: tells on descriptor 3 that node now runs the script,
// so that a deadline counts the script's own time and not the time node took to start.
import { writeSync } from 'node:fs';

writeSync(3, 'started\n');
