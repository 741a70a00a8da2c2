'use strict';
// Child processes for engines and adapters. Each child gets its own process
// group so that killing it also takes down whatever it started (polyglot runs
// the engine as its own child), and every group we made is killed when this
// process exits, however it exits.

const { spawn } = require('node:child_process');

const groups = new Set();

function killGroup(pid) {
  if (!pid) return;
  try {
    process.kill(-pid, 'SIGKILL');
  } catch {
    // group already gone
  }
}

function killAll() {
  for (const pid of groups) killGroup(pid);
  groups.clear();
}

let hooked = false;
function hookExit() {
  if (hooked) return;
  hooked = true;
  process.on('exit', killAll);
  for (const sig of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.on(sig, () => {
      killAll();
      process.exit(128 + ({ SIGHUP: 1, SIGINT: 2, SIGTERM: 15 })[sig]);
    });
  }
}

// Spawns cmd with piped stdio. Returns the ChildProcess; a failure to start
// shows up as its 'error' event followed by 'close', like any other death.
function spawnGroup(cmd, args, opts = {}) {
  hookExit();
  const child = spawn(cmd, args, {
    cwd: opts.cwd,
    env: opts.env || process.env,
    stdio: ['pipe', 'pipe', 'pipe'],
    detached: true,
  });
  if (child.pid) groups.add(child.pid);
  // A dead child's stdin raises EPIPE on the next write; the death itself is
  // reported through 'close', so the write error carries no news.
  child.stdin.on('error', () => {});
  return child;
}

// Kills the child's whole group and forgets it.
function reap(child) {
  if (!child || !child.pid) return;
  killGroup(child.pid);
  groups.delete(child.pid);
}

// True while any process of the child's group is still alive.
function groupAlive(child) {
  if (!child || !child.pid) return false;
  try {
    process.kill(-child.pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Splits a stream into lines, tolerating CRLF and a last line without newline.
function onLines(stream, fn) {
  let buf = '';
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => {
    buf += chunk;
    let i;
    while ((i = buf.indexOf('\n')) >= 0) {
      const line = buf.slice(0, i).replace(/\r$/, '');
      buf = buf.slice(i + 1);
      fn(line);
    }
  });
  stream.on('end', () => {
    if (buf.length) fn(buf.replace(/\r$/, ''));
    buf = '';
  });
}

module.exports = { spawnGroup, reap, groupAlive, onLines, killAll };
