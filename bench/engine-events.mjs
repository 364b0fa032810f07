// Loaded into every benchmarked Engine through NODE_OPTIONS=--import, so that
// the Engine itself stays the reference one. Appends to $ORVANE_BENCH_ENGINE_EVENTS
//   "<ns> <pid> request <method> <url>"  for each answered request, and
//   "<ns> <pid> exit <code>"             when the Engine exits;
// <ns> is CLOCK_MONOTONIC, the clock of Python's time.monotonic().
import { subscribe } from 'node:diagnostics_channel';
import { appendFileSync } from 'node:fs';

const log = process.env.ORVANE_BENCH_ENGINE_EVENTS;

function record(event) {
  appendFileSync(log, `${process.hrtime.bigint()} ${process.pid} ${event}\n`);
}

if (log) {
  subscribe('http.server.response.finish', ({ request }) => record(`request ${request.method} ${request.url}`));
  process.on('exit', (code) => record(`exit ${code}`));
}
