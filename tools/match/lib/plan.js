'use strict';
// Time controls and match plans: what each group of games ("leg") is played
// at and against whom.

const { optionList, mergeOptions, limitOptions, optionsLabel, levelOf } = require('./options');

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

// A plan's legs after the level templates are expanded and --levels is
// applied: a leg with `levels` stands for one leg per level (Velmor at that
// UCI_Elo against the opponent at the same, unless the leg names an `elo`),
// skipping levels outside the opponent's `eloRange`; `only` keeps the legs
// whose Velmor plays at one of those levels, and replaces a template's list.
function expandLevels(plan, only) {
  const opponents = plan.opponents || {};
  const out = [];
  plan.legs.forEach((l, i) => {
    const where = `plan leg ${i + 1}`;
    if (l.levels !== undefined && l.level !== undefined) throw new Error(`${where}: both level and levels`);
    if (l.levels === undefined) {
      if (!only || only.includes(l.level)) out.push({ l, where });
      return;
    }
    if (!Array.isArray(l.levels) || !l.levels.length) throw new Error(`${where}: levels wants a list of UCI_Elo values`);
    const range = (opponents[l.opponent] || {}).eloRange;
    for (const level of only || l.levels) {
      const elo = l.elo !== undefined ? l.elo : level;
      if (range && (elo < range[0] || elo > range[1])) continue;
      const { levels, ...rest } = l;
      out.push({ l: { ...rest, level, elo }, where: `${where} (level ${level})` });
    }
  });
  return out;
}

// The name of the opponent that is Velmor itself: without a path of its own
// it runs the engine under test, with other options.
const SELF = 'velmor';

// Turns a plan (parsed JSON) into legs. opponents: { name: { path, elo?,
// options: { NAME: VALUE }, margin? (ms of overrun tolerated), eloRange? } };
// legs: [{ opponent, elo?, tc | depth, oppTc?, oppDepth?, games, options?
// (Velmor's own for the leg), oppOptions?, level? | levels? (Velmor's UCI_Elo) }].
// Throws with the leg's number on a bad entry. Each leg's engineOptions are
// what it adds to the plan's engineOptions for Velmor, and show in its labels.
function planLegs(plan, { games, levels } = {}) {
  if (!plan || !Array.isArray(plan.legs) || !plan.legs.length) throw new Error('plan: no legs');
  const opponents = plan.opponents || {};
  const entries = expandLevels(plan, levels);
  if (!entries.length) throw new Error(`plan: no legs at levels ${levels.join(', ')}`);
  const counts = entries.map(({ l }) => Number(l.games) || 0);
  const scaled = scaleGames(counts, games);
  return entries.map(({ l, where }, i) => {
    const opp = opponents[l.opponent];
    const self = l.opponent === SELF && opp && !opp.path;
    if (!opp || !(opp.path || self)) throw new Error(`${where}: unknown opponent "${l.opponent}"`);
    if (!(counts[i] >= 1)) throw new Error(`${where}: games must be at least 1`);
    const elo = l.elo !== undefined ? l.elo : opp.elo;
    const options = mergeOptions(optionList(opp.options), elo !== undefined && elo !== null ? limitOptions(elo) : [],
      optionList(l.oppOptions));
    const engineOptions = mergeOptions(optionList(l.options), l.level !== undefined ? limitOptions(l.level) : []);
    const leg = { index: i, opponent: l.opponent, path: self ? null : opp.path, self, elo: elo === undefined ? null : elo,
      options, engineOptions, games: scaled[i], oppMargin: opp.margin };
    leg.oppLabel = leg.elo !== null ? `${l.opponent}@${leg.elo}` : l.opponent;
    if (l.depth !== undefined) {
      if (!(l.depth >= 1)) throw new Error(`${where}: depth must be at least 1`);
      leg.depth = l.depth;
      leg.oppDepth = l.oppDepth !== undefined ? l.oppDepth : l.depth;
    } else {
      leg.tc = parseTc(l.tc);
      if (!leg.tc) throw new Error(`${where}: bad time control "${l.tc}"`);
      leg.oppTc = l.oppTc !== undefined ? parseTc(l.oppTc) : leg.tc;
      if (!leg.oppTc) throw new Error(`${where}: bad time control "${l.oppTc}"`);
    }
    return labelLeg(leg, l.oppTc !== undefined);
  });
}

// Labels of a leg, for its row in the tables and its PGN tag: the clock or
// depth (the opponent's after "vs" when it differs), then Velmor's options
// for the leg. clockTag groups the clock figures: Velmor's clock and options.
function labelLeg(leg, odds) {
  leg.optionsLabel = optionsLabel(leg.engineOptions);
  const withMine = (s) => (leg.optionsLabel ? `${s} ${leg.optionsLabel}` : s);
  if (leg.depth) {
    leg.baseLabel = leg.oppDepth === leg.depth ? `depth ${leg.depth}` : `depth ${leg.depth} vs ${leg.oppDepth}`;
    leg.clockTag = null;
  } else {
    leg.baseLabel = odds ? `${tcTag(leg.tc)} vs ${tcTag(leg.oppTc)}` : tcTag(leg.tc);
    leg.clockTag = withMine(tcTag(leg.tc));
  }
  leg.tcLabel = withMine(leg.baseLabel);
  return leg;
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
  const clocks = [...new Set(legs.filter((l) => !l.depth).sort((a, b) => tcSize(a.tc) - tcSize(b.tc)).map((l) => l.clockTag))];
  // Rows that differ only in Velmor's options, its level aside, each against
  // the one without (or the first of them): { opp, tc, ref, options } in
  // table order.
  const comparisons = [];
  const groups = new Map();
  for (const l of sorted) {
    const key = `${l.oppLabel}\u0000${l.baseLabel}\u0000${levelOf(l.engineOptions)}`;
    if (!groups.has(key)) groups.set(key, []);
    if (!groups.get(key).some((x) => x.tcLabel === l.tcLabel)) groups.get(key).push(l);
  }
  // Each row is set against the nearest row below it: the one whose options
  // are the most of its own (none at all, failing any).
  const has = (l, [name, value]) => l.engineOptions.some(([n, v]) => n === name && String(v) === String(value));
  const within = (a, b) => a.engineOptions.every((o) => has(b, o)) && a.engineOptions.length < b.engineOptions.length;
  for (const group of groups.values()) {
    const bare = group.find((l) => !l.optionsLabel) || group[0];
    for (const l of group) {
      if (l === bare) continue;
      const below = group.filter((x) => x !== l && within(x, l)).sort((a, b) => b.engineOptions.length - a.engineOptions.length);
      const ref = below[0] || bare;
      comparisons.push({ opp: l.oppLabel, tc: l.tcLabel, ref: ref.tcLabel, options: l.optionsLabel, refOptions: ref.optionsLabel });
    }
  }
  return { rows, clocks, comparisons };
}

module.exports = { parseTc, tcTag, tcSize, scaleGames, planLegs, labelLeg, tableOrder };
