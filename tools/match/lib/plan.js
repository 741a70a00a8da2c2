'use strict';
// Time controls and match plans: what each group of games ("leg") is played
// at and against whom.

// "BASE+INC" in seconds (10+0.1), or "MOVES/BASE[+INC]" for a clock that
// gets BASE again every MOVES moves (40/4). Returns { baseMs, incMs,
// movestogo } or null when the text is neither.
function parseTc(s) {
  const m = /^(?:(\d+)\/)?(\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?$/.exec(String(s));
  if (!m) return null;
  const tc = { baseMs: Math.round(Number(m[2]) * 1000), incMs: Math.round(Number(m[3] || 0) * 1000),
    movestogo: m[1] ? Number(m[1]) : 0 };
  if (tc.baseMs <= 0 || (m[1] && tc.movestogo < 1)) return null;
  return tc;
}

// PGN TimeControl tag: "10+0.1", or "40/4" for a repeating period.
function tcTag(tc) {
  const base = `${tc.baseMs / 1000}${tc.incMs ? `+${tc.incMs / 1000}` : tc.movestogo ? '' : '+0'}`;
  return tc.movestogo ? `${tc.movestogo}/${base}` : base;
}

// Scales the plan's game counts to about `total` games, keeping each leg
// even (games go in colour-reversed pairs) and at least one pair.
function scaleGames(counts, total) {
  const sum = counts.reduce((a, b) => a + b, 0);
  if (!total || !sum) return counts.slice();
  return counts.map((n) => Math.max(2, 2 * Math.round((n * total) / sum / 2)));
}

// Turns a plan (parsed JSON) into legs. opponents: { name: { path, elo?,
// options: { NAME: VALUE }, margin? (ms of overrun tolerated) } }; legs: [{ opponent, elo?, tc | depth,
// oppTc?, oppDepth?, games }]. Throws with the leg's number on a bad entry.
function planLegs(plan, { games } = {}) {
  if (!plan || !Array.isArray(plan.legs) || !plan.legs.length) throw new Error('plan: no legs');
  const opponents = plan.opponents || {};
  const counts = plan.legs.map((l) => Number(l.games) || 0);
  const scaled = scaleGames(counts, games);
  return plan.legs.map((l, i) => {
    const where = `plan leg ${i + 1}`;
    const opp = opponents[l.opponent];
    if (!opp || !opp.path) throw new Error(`${where}: unknown opponent "${l.opponent}"`);
    if (!(counts[i] >= 1)) throw new Error(`${where}: games must be at least 1`);
    const elo = l.elo !== undefined ? l.elo : opp.elo;
    const options = Object.entries(opp.options || {}).map(([k, v]) => [k, String(v)]);
    if (elo !== undefined && elo !== null) options.push(['UCI_LimitStrength', 'true'], ['UCI_Elo', String(elo)]);
    const leg = { index: i, opponent: l.opponent, path: opp.path, elo: elo === undefined ? null : elo, options, games: scaled[i],
      oppMargin: opp.margin };
    leg.oppLabel = leg.elo !== null ? `${l.opponent}@${leg.elo}` : l.opponent;
    if (l.depth !== undefined) {
      if (!(l.depth >= 1)) throw new Error(`${where}: depth must be at least 1`);
      leg.depth = l.depth;
      leg.oppDepth = l.oppDepth !== undefined ? l.oppDepth : l.depth;
      leg.tcLabel = leg.oppDepth === leg.depth ? `depth ${leg.depth}` : `depth ${leg.depth} vs ${leg.oppDepth}`;
    } else {
      leg.tc = parseTc(l.tc);
      if (!leg.tc) throw new Error(`${where}: bad time control "${l.tc}"`);
      leg.oppTc = l.oppTc !== undefined ? parseTc(l.oppTc) : leg.tc;
      if (!leg.oppTc) throw new Error(`${where}: bad time control "${l.oppTc}"`);
      leg.tcLabel = l.oppTc !== undefined ? `${tcTag(leg.tc)} vs ${tcTag(leg.oppTc)}` : tcTag(leg.tc);
    }
    return leg;
  });
}

// Rough length of a game of 60 moves on a clock, in ms, to sort clocks by.
function tcSize(tc) {
  return tc.movestogo ? (tc.baseMs * 60) / tc.movestogo : tc.baseMs + 60 * tc.incMs;
}

// The order of the result rows and clock figures: opponents as the legs
// first name them (a limited strength by its Elo), each one's clocks from the
// shortest, fixed depths last. Legs are played longest first, which is no
// order to read a table in.
function tableOrder(legs) {
  const oppRank = new Map();
  for (const l of legs) if (!oppRank.has(l.opponent)) oppRank.set(l.opponent, oppRank.size);
  const depthRank = (l) => (l.depth ? 1e12 + l.depth * 1000 + l.oppDepth : tcSize(l.tc));
  const sorted = legs.slice().sort((a, b) => oppRank.get(a.opponent) - oppRank.get(b.opponent) ||
    (a.elo === null ? -1 : a.elo) - (b.elo === null ? -1 : b.elo) || depthRank(a) - depthRank(b));
  const rows = [];
  const seen = new Set();
  for (const l of sorted) {
    const key = `${l.oppLabel}\u0000${l.tcLabel}`;
    if (!seen.has(key)) rows.push({ opp: l.oppLabel, tc: l.tcLabel });
    seen.add(key);
  }
  const clocks = [...new Set(legs.filter((l) => !l.depth).sort((a, b) => tcSize(a.tc) - tcSize(b.tc)).map((l) => tcTag(l.tc)))];
  return { rows, clocks };
}

module.exports = { parseTc, tcTag, scaleGames, planLegs, tableOrder };
