'use strict';
// Resident memory of a running process, from /proc (Linux only).

const fs = require('node:fs');

// Returns { hwmKb, rssKb } (peak and current resident set), or null when the
// process is gone or /proc is not there.
function readMemory(pid) {
  let text;
  try {
    text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  } catch {
    return null;
  }
  const kb = (key) => {
    const m = new RegExp(`^${key}:\\s*(\\d+) kB`, 'm').exec(text);
    return m ? Number(m[1]) : null;
  };
  const hwmKb = kb('VmHWM');
  const rssKb = kb('VmRSS');
  return hwmKb === null || rssKb === null ? null : { hwmKb, rssKb };
}

module.exports = { readMemory };
