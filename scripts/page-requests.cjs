// Preloaded into the Engine by scripts/run (NODE_OPTIONS="--require <this file>"): appends a
// line "GET /" to the file ORVANE_PAGE_REQUEST_LOG each time the Engine's page is requested, so
// that the run sees the page asked for without any change to the Engine. Only page requests are
// written: an Engine left running for days keeps the file small. It only observes: nothing it
// does can fail a request or end the Engine.
'use strict';
const diagnostics = require('node:diagnostics_channel');
const fs = require('node:fs');

const log = process.env.ORVANE_PAGE_REQUEST_LOG;

function notePageRequest({ request }) {
  try {
    if (request.url.split('?')[0] === '/') fs.appendFileSync(log, `${request.method} /\n`);
  } catch {
    // A log that cannot be written (its directory removed, say) is no concern of the Engine's.
  }
}

if (log) diagnostics.channel('http.server.request.start').subscribe(notePageRequest);
