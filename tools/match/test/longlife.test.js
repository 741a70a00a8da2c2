'use strict';
// One engine process for a whole run (--one-process): its peak memory and
// speed followed from the first game to the last, against scripted engines
// that leak, slow down or crash.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { tmp, fake, run, runAsync, readBack } = require('./helpers');

test('one process plays every game, and its memory and speed are followed from the first game to the last', async () => {
  // Generous limits: the scripted engine is a node process, whose heap and
  // timing wander more than an engine's; the faults cases overshoot them far.
  const limits = ['--rss-limit', '60000', '--slowdown', '60'];
  const cases = [
    // [engine args, fails with]
    ['nodes=100000', null],
    ['nodes=100000 leak=80000', /FAILED: peak RSS grew by \d+ kB \(limit 60000\)/],
    ['nodes=100000 decay=90', /FAILED: nodes\/s dropped by \d+\.\d% \(limit 60%\)/],
  ];
  const runs = cases.map(([engine]) => {
    const d = tmp();
    return runAsync(d, fake(d, 'Alpha', engine), fake(d, 'Beta', ''),
      ['--one-process', '--games', '2', '--concurrency', '3', '--tc', '2+0.05', ...limits]).then((r) => ({ d, r }));
  });
  const done = await Promise.all(runs);
  cases.forEach(([engine, failure], i) => {
    const { d, r } = done[i];
    assert.strictEqual(r.status, failure ? 1 : 0, engine + r.stdout + r.stderr);
    const verdict = (/^one process, 2 games: .*$/m.exec(r.stdout) || [''])[0];
    if (failure) assert.match(verdict, failure);
    else assert.match(verdict, /VmHWM \d+ kB after game 1, \d+ kB after game 2 .*nodes\/s \d+ in game 1, \d+ in game 2 .*; ok$/);
    const tsv = fs.readFileSync(path.join(d, 'out', 'games.life.tsv'), 'utf8').trim().split('\n');
    assert.strictEqual(tsv.length, 3);
    assert.ok(tsv.slice(1).every((l) => /^\d+\t\d+\t\d+\t\d+\t\d+\t\d+\t\d+$/.test(l)), tsv.join('\n'));
    // one game at a time whatever --concurrency says, so the games came in order
    assert.deepStrictEqual(readBack(r.pgn).map((g) => /\[Round "(\d+)"\]/.exec(g)[1]), ['1', '2']);
    assert.match(fs.readFileSync(path.join(d, 'out', 'games.html'), 'utf8'), /<h2>One process, 2 games<\/h2>/);
  });
});

test('one process that had to be restarted fails the run', () => {
  const d = tmp();
  const r = run(d, fake(d, 'Alpha', 'fault=crash at=3'), fake(d, 'Beta', ''),
    ['--one-process', '--games', '3', '--tc', '1+0', '--rss-limit', '60000']);
  assert.strictEqual(r.status, 1);
  assert.match(r.stdout, /^one process: FAILED: .*the engine was restarted 2 time\(s\)$/m);
});
