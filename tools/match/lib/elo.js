'use strict';
// Elo difference from a match score, with a 95% interval.

const Z95 = 1.959964;

function eloFromScore(s) {
  if (s <= 0) return -Infinity;
  if (s >= 1) return Infinity;
  return -400 * Math.log10(1 / s - 1);
}

// Returns { n, score, elo, lo, hi } for wins/draws/losses, or null for no games.
// The interval comes from the per-game score's standard deviation. At 0% or
// 100% that deviation is zero and the estimate infinite, so the one finite
// bound is taken from the exact binomial limit instead (all n games went one
// way: the true score is at least 0.025^(1/n) with 97.5% confidence).
function eloStats(w, d, l) {
  const n = w + d + l;
  if (n === 0) return null;
  const s = (w + d / 2) / n;
  if (s === 1) {
    return { n, score: s, elo: Infinity, lo: eloFromScore(Math.pow(0.025, 1 / n)), hi: Infinity };
  }
  if (s === 0) {
    return { n, score: s, elo: -Infinity, lo: -Infinity, hi: eloFromScore(1 - Math.pow(0.025, 1 / n)) };
  }
  const variance = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n;
  const se = Math.sqrt(variance / n);
  return {
    n,
    score: s,
    elo: eloFromScore(s),
    lo: eloFromScore(s - Z95 * se),
    hi: eloFromScore(s + Z95 * se),
  };
}

// The sum of two independent estimates { elo, lo, hi }: the values add, and
// each side of the interval takes the two errors on that side in quadrature;
// where a bound is infinite the bounds simply add.
function addEstimates(a, b) {
  const elo = a.elo + b.elo;
  if (![a.elo, a.lo, a.hi, b.elo, b.lo, b.hi].every(Number.isFinite)) return { elo, lo: a.lo + b.lo, hi: a.hi + b.hi };
  return { elo, lo: elo - Math.hypot(a.elo - a.lo, b.elo - b.lo), hi: elo + Math.hypot(a.hi - a.elo, b.hi - b.elo) };
}

function fmtElo(x) {
  if (Number.isNaN(x)) return '-'; // infinities that cancel
  if (x === Infinity) return '+inf';
  if (x === -Infinity) return '-inf';
  const r = Math.round(x);
  return (r > 0 ? '+' : '') + r;
}

module.exports = { eloStats, eloFromScore, addEstimates, fmtElo };
