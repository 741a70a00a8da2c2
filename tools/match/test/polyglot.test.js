'use strict';
// The xboard check must pass a sound engine and catch a broken one.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const CHECK = path.join(__dirname, '..', 'polyglot_check.js');
const FAKE = path.join(__dirname, 'fixtures', 'fake_engine.js');
const POLYGLOT = ['/usr/games/polyglot', '/usr/bin/polyglot'].find((f) => fs.existsSync(f));

function check(args, extra = []) {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'pg-test-'));
  const f = path.join(d, 'engine');
  fs.writeFileSync(f, `#!/bin/sh\nexec "${process.execPath}" "${FAKE}" ${args}\n`);
  fs.chmodSync(f, 0o755);
  return spawnSync(process.execPath, [CHECK, '--engine', f, '--polyglot', POLYGLOT, ...extra], { encoding: 'utf8', timeout: 60000 });
}

const opts = { skip: POLYGLOT ? false : 'polyglot is not installed' };

test('a sound engine passes', opts, () => {
  const r = check('think=20');
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  assert.match(r.stdout, /polyglot check: ok: Fake 1\.0/);
});

test('an illegal move is caught', opts, () => {
  const r = check('fault=illegal at=4');
  assert.strictEqual(r.status, 1, r.stdout + r.stderr);
  assert.match(r.stdout, /FAILED/);
});

test('an engine that never answers fails by the deadline', opts, () => {
  const r = check('fault=hang at=2', ['--move-timeout', '1500']);
  assert.strictEqual(r.status, 1, r.stdout + r.stderr);
  assert.match(r.stdout, /FAILED: hang: no move \(black, move 2\) within 1500 ms/);
});

test('a crash is caught', opts, () => {
  const r = check('fault=crash at=3');
  assert.strictEqual(r.status, 1, r.stdout + r.stderr);
  assert.match(r.stdout, /FAILED/);
});
