// Loaded into the Engine with NODE_OPTIONS="--require <this file>": appends the method and path
// of every request the Engine's HTTP server receives to the file ORVANE_REQUEST_LOG, so that a
// test sees the Engine's page requested without changing the installed Engine.
'use strict';
const fs = require('node:fs');
const http = require('node:http');

const log = process.env.ORVANE_REQUEST_LOG;
const emit = http.Server.prototype.emit;
http.Server.prototype.emit = function emitAndLog(event, request, ...rest) {
  if (event === 'request' && log) fs.appendFileSync(log, `${request.method} ${request.url}\n`);
  return emit.call(this, event, request, ...rest);
};
