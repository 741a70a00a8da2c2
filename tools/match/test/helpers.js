'use strict';
// Shared by the runner's tests: scripted engines, a run of match.js, and
// reading back what it wrote.
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { Chess } = require('chess.js');

const MATCH = path.join(__dirname, '..', 'match.js');
const FAKE = path.join(__dirname, 'fixtures', 'fake_engine.js');

function tmp() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'match-test-'));
}

// A wrapper script so that each side can get its own fake behaviour.
function fake(dir, name, args) {
  const f = path.join(dir, name);
  fs.writeFileSync(f, `#!/bin/sh\nexec "${process.execPath}" "${FAKE}" name=${name} ${args}\n`);
  fs.chmodSync(f, 0o755);
  return f;
}

function matchArgs(dir, a, b, extra) {
  return [MATCH, '--engine', a, '--opponent', b, '--elo', 'off',
    '--out', path.join(dir, 'out'), '--pgn', path.join(dir, 'out', 'games.pgn'), ...extra];
}

function result(dir, status, stdout, stderr) {
  const pgn = fs.existsSync(path.join(dir, 'out', 'games.pgn')) ? fs.readFileSync(path.join(dir, 'out', 'games.pgn'), 'utf8') : '';
  const summary = (stdout.match(/^summary: .*$/m) || [''])[0];
  return { status, stdout, stderr, pgn, summary };
}

function run(dir, a, b, extra) {
  const r = spawnSync(process.execPath, matchArgs(dir, a, b, extra), { encoding: 'utf8', timeout: 120000 });
  return result(dir, r.status, r.stdout, r.stderr);
}

// The same, without blocking, so that independent runs can share the wait.
function runAsync(dir, a, b, extra) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, matchArgs(dir, a, b, extra), { timeout: 120000 });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (c) => { stdout += c; });
    child.stderr.on('data', (c) => { stderr += c; });
    child.on('close', (status) => resolve(result(dir, status, stdout, stderr)));
  });
}

// Every game must read back as PGN, with as many moves as it claims.
function readBack(pgn) {
  const games = pgn.split(/\n(?=\[Event )/).filter((g) => g.trim());
  for (const g of games) {
    const c = new Chess();
    c.loadPgn(g);
    assert.strictEqual(c.history().length, Number(c.getHeaders().PlyCount), g);
  }
  return games;
}

function faultsOf(summary, name) {
  const m = new RegExp(`faults.*?\\b${name}: illegal (\\d+), crash (\\d+), hang (\\d+), time (\\d+), garbled (\\d+)`).exec(summary);
  assert.ok(m, `no fault counts for ${name} in "${summary}"`);
  const [illegal, crash, hang, time, garbled] = m.slice(1).map(Number);
  return { illegal, crash, hang, time, garbled };
}

const none = { illegal: 0, crash: 0, hang: 0, time: 0, garbled: 0 };

module.exports = { MATCH, FAKE, tmp, fake, run, runAsync, readBack, faultsOf, none };
