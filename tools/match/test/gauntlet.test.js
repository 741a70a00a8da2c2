'use strict';
// The runner's gauntlet modes against scripted engines: movestogo clocks,
// time odds, and plans of several legs with their table and page.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { tmp, fake, run, readBack, none, faultsOf } = require('./helpers');
const { loadOpenings } = require('../lib/openings');

const OPENINGS = loadOpenings(path.join(__dirname, '..', 'openings.txt'));
const goLines = (file) => fs.readFileSync(file, 'utf8').trim().split('\n');
const num = (line, k) => {
  const m = new RegExp(` ${k} (\\d+)`).exec(line);
  return m ? Number(m[1]) : null;
};

test('a movestogo clock counts the period down from the book moves and refills the base after it', () => {
  const d = tmp();
  const rec = path.join(d, 'go.txt');
  const r = run(d, fake(d, 'Alpha', `record=${rec}`), fake(d, 'Beta', ''), ['--games', '1', '--tc', '10/1']);
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  const gos = goLines(rec); // Alpha is white in game 1
  assert.ok(gos.length > 12, `${gos.length} moves`);
  const book = Math.ceil(OPENINGS[0].uci.length / 2);
  assert.strictEqual(num(gos[0], 'movestogo'), 10 - (book % 10));
  assert.strictEqual(num(gos[0], 'wtime'), 1000);
  for (let i = 1; i < gos.length; i++) {
    const [was, now] = [num(gos[i - 1], 'movestogo'), num(gos[i], 'movestogo')];
    assert.strictEqual(now, was === 1 ? 10 : was - 1, gos[i]);
    // no increment: the clock only runs down, except by a whole base after the period's last move
    const dw = num(gos[i], 'wtime') - num(gos[i - 1], 'wtime');
    if (was === 1) assert.ok(dw > 900 && dw <= 1000, `refill of ${dw}`);
    else assert.ok(dw <= 0 && dw > -500, `clock moved by ${dw}`);
    assert.match(gos[i], / winc 0 binc 0 movestogo \d+ depth 50$/);
  }
  assert.match(r.pgn, /\[TimeControl "10\/1"\]/);
});

test('time odds give each side its own clock and increment; only the engine under test gets a depth', () => {
  const d = tmp();
  const recA = path.join(d, 'a.txt');
  const recB = path.join(d, 'b.txt');
  const r = run(d, fake(d, 'Alpha', `record=${recA}`), fake(d, 'Beta', `record=${recB}`),
    ['--games', '2', '--concurrency', '1', '--tc', '3+0.5', '--opp-tc', '1+0.1']);
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  const a = goLines(recA);
  const b = goLines(recB);
  // game 1: Alpha white on 3 s, Beta black on 1 s
  assert.match(a[0], /^go wtime 3000 btime 1000 winc 500 binc 100 depth 50$/);
  for (const g of b) assert.match(g, /^go wtime \d+ btime \d+ winc \d+ binc \d+$/);
  // game 2, colours reversed: Beta's first move as white on its own 1 s
  assert.ok(b.includes('go wtime 1000 btime 3000 winc 100 binc 500'));
  assert.match(r.pgn, /\[WhiteTimeControl "3\+0\.5"\]\n\[BlackTimeControl "1\+0\.1"\]/);
  assert.match(r.pgn, /\[WhiteTimeControl "1\+0\.1"\]\n\[BlackTimeControl "3\+0\.5"\]/);
  assert.match(r.summary, /\(3\+0\.5 vs 1\+0\.1\)/);
});

test('a plan plays every leg in one run and writes the PGN, the table and the page', () => {
  const d = tmp();
  const plan = path.join(d, 'plan.json');
  fs.writeFileSync(plan, JSON.stringify({
    opponents: { beta: { path: fake(d, 'Beta', '') }, gamma: { path: fake(d, 'Gamma', 'fault=crash at=4'), margin: 50 } },
    legs: [
      { opponent: 'beta', tc: '2+0.05', games: 4 },
      { opponent: 'gamma', tc: '2+0.05', oppTc: '1+0.05', games: 2 },
      { opponent: 'beta', depth: 2, games: 2 },
    ],
  }));
  const r = run(d, fake(d, 'Alpha', ''), fake(d, 'Unused', ''), ['--plan', plan, '--concurrency', '2']);
  // Gamma crashes in each of its games: the run fails on the opponent's faults
  assert.strictEqual(r.status, 1, r.stdout + r.stderr);
  assert.match(r.stdout, /8 games in 3 legs/);
  assert.match(r.summary, /gauntlet, 8 games/);
  assert.deepStrictEqual(faultsOf(r.summary, 'Alpha'), none);
  assert.deepStrictEqual(faultsOf(r.summary, 'opponents'), { ...none, crash: 2 });
  const games = readBack(r.pgn);
  assert.strictEqual(games.length, 8);
  assert.ok(games.every((g) => /\[Event "Velmor gauntlet"\]/.test(g)));
  assert.deepStrictEqual(games.filter((g) => /"Gamma 1\.0"/.test(g)).length, 2);
  assert.ok(games.some((g) => /\[Round "3\.2"\]/.test(g) && /\[TimeControl "-"\]/.test(g)));
  const report = fs.readFileSync(path.join(d, 'out', 'games.summary.txt'), 'utf8');
  const rows = report.split('\n').filter((l) => /^(beta|gamma|all)\s/.test(l)).map((l) => l.split(/\s{2,}/).slice(0, 3));
  assert.deepStrictEqual(rows, [
    ['beta', '2+0.05', '4'], ['beta', 'depth 2', '2'], ['beta', 'all', '6'],
    ['gamma', '2+0.05 vs 1+0.05', '2'], ['all', 'all', '8'],
  ]);
  assert.match(report, /clock use by Alpha per move:\ntime control.*\n2\+0\.05\s+\d+/);
  const page = fs.readFileSync(path.join(d, 'out', 'games.html'), 'utf8');
  assert.match(page, /<td>gamma<\/td><td>2\+0\.05 vs 1\+0\.05<\/td><td>2<\/td><td>2<\/td>/);
  assert.match(page, /<svg/);
});
