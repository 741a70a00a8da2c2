'use strict';
// Results by opponent and time control, fault counts, and how Velmor spent
// its clock, as plain text; lib/html.js draws the same from the tally.

const { eloStats, fmtElo, addEstimates } = require('./elo');

const KINDS = ['illegal', 'crash', 'hang', 'time', 'garbled'];

function zeroFaults() {
  const f = {};
  for (const k of KINDS) f[k] = 0;
  return f;
}

// order, if given, fixes the order of the rows ([{ opp, tc }]) and of the
// clock figures ([clockTag]) whatever order the games end in; a row or a
// time control without games is left out.
function newTally(order = { rows: [], clocks: [] }) {
  const t = { rows: new Map(), faults: { A: zeroFaults(), B: zeroFaults() }, clock: new Map(), comparisons: order.comparisons || [] };
  for (const { opp, tc } of order.rows || []) rowOf(t, opp, tc);
  for (const tag of order.clocks || []) t.clock.set(tag, []);
  return t;
}

function rowOf(t, opp, tc) {
  const key = `${opp}\u0000${tc}`;
  if (!t.rows.has(key)) t.rows.set(key, { opp, tc, w: 0, d: 0, l: 0, faultsA: 0, faultsB: 0 });
  return t.rows.get(key);
}

// One finished game. g: { opp, tc (row labels), clockTag (A's time control,
// or null at fixed depth), score (A's: 1, 0.5, 0), fault: { who: 'A'|'B',
// kind } | null, timing: A's moves [{ left, inc, mtg, used }] }.
function tallyGame(t, g) {
  const r = rowOf(t, g.opp, g.tc);
  if (g.score === 1) r.w++;
  else if (g.score === 0) r.l++;
  else r.d++;
  if (g.fault) {
    t.faults[g.fault.who][g.fault.kind]++;
    if (g.fault.who === 'A') r.faultsA++;
    else r.faultsB++;
  }
  if (g.clockTag && g.timing) {
    if (!t.clock.has(g.clockTag)) t.clock.set(g.clockTag, []);
    const pts = t.clock.get(g.clockTag);
    for (const m of g.timing) if (m.left !== null) pts.push(m);
  }
}

// Rows in the order first played, each opponent followed by its total, then
// the grand total. Each row: { opp, tc, w, d, l, n, faultsA, faultsB, st, total }.
function tableRows(t) {
  const out = [];
  const sum = (rows, opp, tc) => {
    const s = { opp, tc, w: 0, d: 0, l: 0, faultsA: 0, faultsB: 0, total: true };
    for (const r of rows) for (const k of ['w', 'd', 'l', 'faultsA', 'faultsB']) s[k] += r[k];
    return s;
  };
  const played = [...t.rows.values()].filter((r) => r.w + r.d + r.l > 0);
  const byOpp = new Map();
  for (const r of played) {
    if (!byOpp.has(r.opp)) byOpp.set(r.opp, []);
    byOpp.get(r.opp).push(r);
  }
  for (const [opp, rows] of byOpp) {
    out.push(...rows.map((r) => ({ ...r, total: false })));
    if (rows.length > 1) out.push(sum(rows, opp, 'all'));
  }
  if (byOpp.size > 1) out.push(sum(played, 'all', 'all'));
  for (const r of out) {
    r.n = r.w + r.d + r.l;
    r.st = eloStats(r.w, r.d, r.l);
  }
  return out;
}

function fmtRowElo(st) {
  return st ? `${fmtElo(st.elo)} [${fmtElo(st.lo)}, ${fmtElo(st.hi)}]` : '-';
}

function pad(cells, widths, right) {
  return cells.map((c, i) => (right[i] ? String(c).padStart(widths[i]) : String(c).padEnd(widths[i]))).join('  ').trimEnd();
}

function formatColumns(head, rows, right) {
  const widths = head.map((h, i) => Math.max(h.length, ...rows.map((r) => String(r[i]).length)));
  return [pad(head, widths, right), ...rows.map((r) => pad(r, widths, right))].join('\n');
}

// The result table, A's view: wins, draws, losses, score, Elo with its 95%
// interval, and the games each side lost by a fault.
function resultCells(t) {
  return tableRows(t).map((r) => [r.opp, r.tc, r.n, r.w, r.d, r.l,
    r.st ? `${(100 * r.st.score).toFixed(1)}%` : '-', fmtRowElo(r.st), r.faultsA, r.faultsB]);
}
const RESULT_HEAD = ['opponent', 'time control', 'games', 'W', 'D', 'L', 'score', 'Elo [95%]', 'faults', 'opp faults'];
const RESULT_RIGHT = [false, false, true, true, true, true, true, false, true, true];

// The Elo difference between two rows, A's options against other options
// at the same opponent and clock; their games are independent.
function eloDifference(a, b) {
  return addEstimates(a, { elo: -b.elo, lo: -b.hi, hi: -b.lo });
}

function comparisonCells(t) {
  const st = (opp, tc) => {
    const r = t.rows.get(`${opp}\u0000${tc}`);
    return r && r.w + r.d + r.l ? { r, st: eloStats(r.w, r.d, r.l) } : null;
  };
  const pct = (x) => `${(100 * x.st.score).toFixed(1)}%`;
  return t.comparisons.map((c) => [c, st(c.opp, c.tc), st(c.opp, c.ref)]).filter(([, a, b]) => a && b)
    .map(([c, a, b]) => [c.opp, c.tc, c.refOptions || 'none', `${pct(a)} vs ${pct(b)}`, fmtRowElo(eloDifference(a.st, b.st))]);
}
const COMPARE_HEAD = ['opponent', 'time control', 'against', 'score', 'Elo difference [95%]'];
const COMPARE_RIGHT = [false, false, false, false, false];

// How A spent its clock per time control: average time used and clock left
// per move, the share of the clock a move took (average and worst), the
// least left on the clock after a move, and of the moves that were ponder
// hits, how many and the share each took after the ponderhit.
function clockStats(points) {
  let used = 0;
  let left = 0;
  let share = 0;
  let maxShare = 0;
  let minAfter = Infinity;
  let hits = 0;
  let hitShare = 0;
  for (const p of points) {
    used += p.used;
    left += p.left;
    const s = p.left > 0 ? p.used / p.left : 1;
    share += s;
    if (s > maxShare) maxShare = s;
    minAfter = Math.min(minAfter, p.left - p.used);
    if (p.hit) {
      hits++;
      hitShare += s;
    }
  }
  const n = points.length;
  return { moves: n, avgUsed: n ? used / n : 0, avgLeft: n ? left / n : 0, avgShare: n ? share / n : 0, maxShare,
    minAfter: n ? minAfter : 0, hits, hitShare: hits ? hitShare / hits : 0 };
}

function clockCells(t) {
  return clockSeries(t).map(([tag, pts]) => {
    const c = clockStats(pts);
    return [tag, c.moves, Math.round(c.avgUsed), Math.round(c.avgLeft), `${(100 * c.avgShare).toFixed(1)}%`,
      `${(100 * c.maxShare).toFixed(1)}%`, Math.round(c.minAfter), c.hits,
      c.hits ? `${(100 * c.hitShare).toFixed(1)}%` : '-'];
  });
}
const CLOCK_HEAD = ['time control', 'moves', 'avg used ms', 'avg left ms', 'avg used/left', 'max used/left', 'min left after ms',
  'ponder hits', 'hit used/left'];
const CLOCK_RIGHT = [false, true, true, true, true, true, true, true, true];

// [clockTag, moves] of the time controls that have moves, in the tally's order.
function clockSeries(t) {
  return [...t.clock.entries()].filter(([, pts]) => pts.length);
}

function faultLine(t, names) {
  const fl = (who) => KINDS.map((k) => `${k} ${t.faults[who][k]}`).join(', ');
  return `faults ${names.A}: ${fl('A')}; ${names.B}: ${fl('B')}`;
}

function formatReport(t, names) {
  const parts = [formatColumns(RESULT_HEAD, resultCells(t), RESULT_RIGHT), '', faultLine(t, names)];
  const compared = comparisonCells(t);
  if (compared.length) parts.push('', `${names.A}'s options compared, same opponent, clock and openings:`, formatColumns(COMPARE_HEAD, compared, COMPARE_RIGHT));
  if (clockSeries(t).length) parts.push('', `clock use by ${names.A} per move:`, formatColumns(CLOCK_HEAD, clockCells(t), CLOCK_RIGHT));
  return parts.join('\n') + '\n';
}

function anyFault(t, who) {
  return KINDS.some((k) => t.faults[who][k]);
}

module.exports = {
  KINDS, newTally, tallyGame, tableRows, clockStats, formatReport, faultLine, anyFault, fmtRowElo,
  resultCells, clockCells, clockSeries, comparisonCells, eloDifference, RESULT_HEAD, CLOCK_HEAD, COMPARE_HEAD,
};
