'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { eloStats, eloFromScore, fmtElo } = require('../lib/elo');

test('an even score is zero Elo with a symmetric interval', () => {
  const s = eloStats(10, 10, 10);
  assert.ok(Math.abs(s.elo) < 1e-9);
  assert.ok(Math.abs(s.lo + s.hi) < 1e-9);
  assert.ok(s.lo < -50 && s.hi > 50);
});

test('75% is about +191 Elo', () => {
  assert.ok(Math.abs(eloFromScore(0.75) - 190.85) < 0.01);
  const s = eloStats(15, 0, 5);
  assert.ok(Math.abs(s.elo - 190.85) < 0.01);
  assert.ok(s.lo < s.elo && s.elo < s.hi);
});

test('the interval uses the standard deviation of the game scores', () => {
  // 12 wins 8 losses: s = 0.6, sd = sqrt(0.24), se = sd / sqrt(20)
  const s = eloStats(12, 0, 8);
  const se = Math.sqrt(0.24 / 20);
  assert.ok(Math.abs(s.lo - eloFromScore(0.6 - 1.959964 * se)) < 1e-6);
  assert.ok(Math.abs(s.hi - eloFromScore(0.6 + 1.959964 * se)) < 1e-6);
  // draws narrow it
  const withDraws = eloStats(8, 8, 4);
  assert.ok(withDraws.hi - withDraws.lo < s.hi - s.lo);
});

test('a clean sweep gives an open interval with a finite lower bound', () => {
  const s = eloStats(20, 0, 0);
  assert.strictEqual(s.elo, Infinity);
  assert.strictEqual(s.hi, Infinity);
  assert.ok(Number.isFinite(s.lo) && s.lo > 0);
  // more games, firmer bound
  assert.ok(eloStats(40, 0, 0).lo > s.lo);
  assert.strictEqual(fmtElo(s.elo), '+inf');
});

test('a whitewash mirrors the sweep', () => {
  const s = eloStats(0, 0, 20);
  const t = eloStats(20, 0, 0);
  assert.strictEqual(s.elo, -Infinity);
  assert.ok(Math.abs(s.hi + t.lo) < 1e-9);
  assert.strictEqual(fmtElo(s.lo), '-inf');
});

test('a bound past 0% or 100% is infinite, not NaN', () => {
  const s = eloStats(1, 0, 1);
  assert.strictEqual(s.lo, -Infinity);
  assert.strictEqual(s.hi, Infinity);
  assert.strictEqual(eloStats(0, 0, 0), null);
});
