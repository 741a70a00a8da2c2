'use strict';
// The result table by opponent and time control, its totals, the fault
// counts and the clock figures.
const test = require('node:test');
const assert = require('node:assert');
const { newTally, tallyGame, tableRows, clockStats, formatReport, eloDifference } = require('../lib/table');
const { eloStats } = require('../lib/elo');

function play(t, opp, tc, scores, extra = {}) {
  for (const score of scores) tallyGame(t, { opp, tc, score, fault: null, clockTag: null, timing: null, ...extra });
}

test('rows per opponent and time control, a total per opponent with more than one, and a grand total', () => {
  const t = newTally();
  play(t, 'sf@1800', '1+0.01', [1, 1, 0.5, 0]);
  play(t, 'peer', '10+0.1 vs 1+0.04', [0, 0.5]);
  play(t, 'sf@1800', 'depth 6', [1, 0]);
  tallyGame(t, { opp: 'peer', tc: '10+0.1 vs 1+0.04', score: 1, fault: { who: 'B', kind: 'time' } });
  const rows = tableRows(t).map((r) => [r.opp, r.tc, r.w, r.d, r.l, r.n, r.faultsA, r.faultsB, r.total]);
  assert.deepStrictEqual(rows, [
    ['sf@1800', '1+0.01', 2, 1, 1, 4, 0, 0, false],
    ['sf@1800', 'depth 6', 1, 0, 1, 2, 0, 0, false],
    ['sf@1800', 'all', 3, 1, 2, 6, 0, 0, true],
    ['peer', '10+0.1 vs 1+0.04', 1, 1, 1, 3, 0, 1, false],
    ['all', 'all', 4, 2, 3, 9, 0, 1, true],
  ]);
  // an order given up front stands whatever order the games end in; rows without games are left out
  const u = newTally({ rows: [{ opp: 'peer', tc: 'depth 6' }, { opp: 'sf@1800', tc: 'depth 6' }, { opp: 'sf@1800', tc: '1+0.01' }],
    clocks: ['1+0.01', '40/4'] });
  play(u, 'sf@1800', '1+0.01', [1], { clockTag: '1+0.01', timing: [{ left: 900, used: 20 }] });
  play(u, 'sf@1800', 'depth 6', [0]);
  assert.deepStrictEqual(tableRows(u).map((r) => r.tc), ['depth 6', '1+0.01', 'all']);
  assert.match(formatReport(u, { A: 'a', B: 'b' }), /clock use by a per move:\ntime control.*\n1\+0\.01 .*\n?$/);
  // each row's Elo is the usual one for its own score
  assert.deepStrictEqual(tableRows(t)[0].st, eloStats(2, 1, 1));
  assert.strictEqual(t.faults.B.time, 1);
});

test('the report shows each row with its Elo interval, and faults by kind for both sides', () => {
  const t = newTally();
  play(t, 'sf@2000', '40/4', [1, 1, 1, 0]);
  tallyGame(t, { opp: 'sf@2000', tc: '40/4', score: 0, fault: { who: 'A', kind: 'hang' } });
  const text = formatReport(t, { A: 'velmor', B: 'stockfish' });
  const row = text.split('\n').find((l) => l.startsWith('sf@2000'));
  assert.match(row, /^sf@2000\s+40\/4\s+5\s+3\s+0\s+2\s+60\.0%\s+\+70 \[-\d+, \+(\d+|inf)\]\s+1\s+0$/);
  assert.match(text, /faults velmor: illegal 0, crash 0, hang 1, time 0, garbled 0; stockfish: illegal 0, crash 0, hang 0, time 0, garbled 0/);
  assert.doesNotMatch(text, /clock use/); // no clock figures without timed games
});

test('clock figures: time used against time left per move, worst share and least left after a move', () => {
  const t = newTally();
  const timing = [{ left: 1000, used: 100 }, { left: 910, used: 455 }, { left: 465, used: 15 }];
  play(t, 'sf', '1+0.01', [1], { clockTag: '1+0.01', timing });
  play(t, 'sf', 'depth 6', [1], { clockTag: null, timing: [{ left: null, used: 50 }] });
  const c = clockStats(t.clock.get('1+0.01'));
  assert.strictEqual(c.moves, 3);
  assert.strictEqual(c.avgUsed, 190);
  assert.strictEqual(c.maxShare, 0.5);
  assert.strictEqual(c.minAfter, 450);
  assert.ok(Math.abs(c.avgShare - (0.1 + 0.5 + 15 / 465) / 3) < 1e-12);
  assert.deepStrictEqual([...t.clock.keys()], ['1+0.01']);
  assert.match(formatReport(t, { A: 'velmor', B: 'sf' }), /\n1\+0\.01\s+3\s+190\s+792\s+21\.1%\s+50\.0%\s+450\s+0\s+-\n/);
});

test('two rows compared: the difference of their Elo, each side of the interval the errors in quadrature', () => {
  const a = { elo: 100, lo: 40, hi: 170 };
  const b = { elo: -20, lo: -70, hi: 30 };
  const d = eloDifference(a, b);
  assert.strictEqual(d.elo, 120);
  assert.ok(Math.abs(d.lo - (120 - Math.hypot(60, 50))) < 1e-9);
  assert.ok(Math.abs(d.hi - (120 + Math.hypot(70, 50))) < 1e-9);
  // a sweep leaves that side open
  const sweep = eloDifference({ elo: Infinity, lo: 200, hi: Infinity }, b);
  assert.deepStrictEqual([sweep.elo, sweep.hi], [Infinity, Infinity]);
  assert.strictEqual(sweep.lo, 200 - 30); // the bounds alone
});
