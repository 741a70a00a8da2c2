'use strict';
// Time controls as written and the clock they make: increments, and the
// movestogo period that refills the clock.
const test = require('node:test');
const assert = require('node:assert');
const { parseTc, tcTag, scaleGames } = require('../lib/plan');
const { movesToGo, clockAfter } = require('../lib/game');

test('time controls parse to base, increment and period, and print back', () => {
  const cases = [
    ['10+0.1', { baseMs: 10000, incMs: 100, movestogo: 0 }, '10+0.1'],
    ['1+0.01', { baseMs: 1000, incMs: 10, movestogo: 0 }, '1+0.01'],
    ['60', { baseMs: 60000, incMs: 0, movestogo: 0 }, '60+0'],
    ['40/4', { baseMs: 4000, incMs: 0, movestogo: 40 }, '40/4'],
    ['40/4+0.05', { baseMs: 4000, incMs: 50, movestogo: 40 }, '40/4+0.05'],
    ['1.5+0.02', { baseMs: 1500, incMs: 20, movestogo: 0 }, '1.5+0.02'],
  ];
  for (const [text, tc, tag] of cases) {
    assert.deepStrictEqual(parseTc(text), tc, text);
    assert.strictEqual(tcTag(tc), tag, text);
  }
  for (const bad of ['', '0+1', '0/4', '40/0', '10+', 'a+b', '-1+0', '40/']) assert.strictEqual(parseTc(bad), null, bad);
});

test('movestogo counts down a period and the base comes back after its last move', () => {
  const tc = { baseMs: 4000, incMs: 0, movestogo: 40 };
  assert.strictEqual(movesToGo(tc, 0), 40);
  assert.strictEqual(movesToGo(tc, 5), 35); // five book moves
  assert.strictEqual(movesToGo(tc, 39), 1);
  assert.strictEqual(movesToGo(tc, 40), 40);
  // the 40th move refills, the 39th and 41st do not
  assert.strictEqual(clockAfter(tc, 300, 100, 39), 200);
  assert.strictEqual(clockAfter(tc, 300, 100, 40), 4200);
  assert.strictEqual(clockAfter(tc, 4200, 100, 41), 4100);
  // without a period: the increment only, at every move
  const inc = { baseMs: 1000, incMs: 10, movestogo: 0 };
  assert.strictEqual(movesToGo(inc, 40), 0);
  assert.strictEqual(clockAfter(inc, 1000, 30, 40), 980);
  // an increment and a period together
  assert.strictEqual(clockAfter({ baseMs: 4000, incMs: 50, movestogo: 40 }, 300, 100, 80), 4250);
});

test('a plan scaled to a total keeps every leg in whole pairs', () => {
  assert.deepStrictEqual(scaleGames([40, 60, 100], 100), [20, 30, 50]);
  assert.deepStrictEqual(scaleGames([40, 60, 100], 0), [40, 60, 100]);
  // a tiny total still plays one pair of each leg
  assert.deepStrictEqual(scaleGames([4, 100], 10), [2, 10]);
  for (const n of scaleGames([7, 13, 29], 333)) assert.strictEqual(n % 2, 0);
});
