'use strict';
// Velmor's strength levels as measured: from the PGN of calibration runs,
// each level's rating at each clock, against Stockfish's own UCI_Elo levels
// directly, or for levels below Stockfish's range through games of Velmor
// against Velmor at a level that was measured.

const { eloStats, fmtElo, addEstimates } = require('./elo');
const { parseTc, tcSize } = require('./plan');
const { COLOURS, esc } = require('./html');

// [{ tag: value }] of every game in a PGN text.
function readGames(text) {
  return text.split(/\n(?=\[Event )/).filter((g) => g.trim())
    .map((g) => Object.fromEntries([...g.matchAll(/^\[(\w+) "([^"]*)"\]$/gm)].map((m) => [m[1], m[2]])));
}

const SCORE = { '1-0': [1, 0], '0-1': [0, 1], '1/2-1/2': [0.5, 0.5] };

// One game from the side of the engine under test, or null for a game that
// has no part in a calibration (no level on either side, unfinished).
function gameView(t) {
  const side = t.EngineUnderTest;
  if (side !== 'White' && side !== 'Black') return null;
  const other = side === 'White' ? 'Black' : 'White';
  const level = t[`${side}Elo`];
  const oppLevel = t[`${other}Elo`];
  if (level === undefined || oppLevel === undefined || !SCORE[t.Result]) return null;
  let clock = t[`${side}TimeControl`] || t.TimeControl;
  if (clock === '-' && t.Depth) clock = `depth ${t.Depth.split(' vs ')[side === 'White' ? 0 : 1]}`;
  return { clock, level: Number(level), oppLevel: Number(oppLevel), engine: t[side], opponent: t[other],
    self: t[side] === t[other], score: SCORE[t.Result][side === 'White' ? 0 : 1] };
}

// Games summed by clock, level and opponent: [{ clock, level, opponent, self,
// oppLevel, w, d, l, st }].
function tallyRows(views) {
  const rows = new Map();
  for (const v of views) {
    const key = [v.clock, v.level, v.self ? '' : v.opponent, v.oppLevel].join('\u0000');
    if (!rows.has(key)) rows.set(key, { clock: v.clock, level: v.level, opponent: v.opponent, self: v.self, oppLevel: v.oppLevel, w: 0, d: 0, l: 0 });
    const r = rows.get(key);
    r[v.score === 1 ? 'w' : v.score === 0 ? 'l' : 'd']++;
  }
  const out = [...rows.values()];
  for (const r of out) r.st = eloStats(r.w, r.d, r.l);
  return out;
}

// A rating measured through an opponent whose own rating is uncertain.
function chain(base, st) {
  const sum = addEstimates({ elo: base.rating, lo: base.lo, hi: base.hi }, st);
  return { rating: sum.elo, lo: sum.lo, hi: sum.hi };
}

const byGames = (a, b) => b.st.n - a.st.n;

// Ratings of every row and of every level at every clock. A level's rating
// is that of its row against another program if it has one (the most games
// if several), else of its row against Velmor at a level that has a rating;
// a row against Velmor takes that level's rating as its opponent's.
function rate(rows) {
  const levelRating = (clock, level, seen) => {
    const key = `${clock}\u0000${level}`;
    if (seen.has(key)) return null; // a loop of anchors
    seen.add(key);
    const mine = rows.filter((r) => r.clock === clock && r.level === level);
    let best = null;
    for (const r of mine.filter((x) => !x.self).sort(byGames).concat(mine.filter((x) => x.self).sort(byGames))) {
      const opp = r.self ? levelRating(clock, r.oppLevel, seen) : { rating: r.oppLevel, lo: r.oppLevel, hi: r.oppLevel };
      if (opp) {
        best = { ...chain(opp, r.st), row: r };
        break;
      }
    }
    seen.delete(key);
    return best;
  };
  for (const r of rows) {
    r.opp = r.self ? levelRating(r.clock, r.oppLevel, new Set()) : null;
    r.measured = r.self ? (r.opp ? chain(r.opp, r.st) : null) : chain({ rating: r.oppLevel, lo: r.oppLevel, hi: r.oppLevel }, r.st);
  }
  const levels = [];
  for (const clock of new Set(rows.map((r) => r.clock))) {
    for (const level of new Set(rows.filter((r) => r.clock === clock).map((r) => r.level))) {
      const m = levelRating(clock, level, new Set());
      levels.push({ clock, level, measured: m });
    }
  }
  return levels;
}

// Longest clock first (the main one), fixed depths last.
const clockRank = (c) => {
  const tc = parseTc(c);
  return tc ? -tcSize(tc) : 0;
};
const sortRows = (rows) => rows.sort((a, b) => clockRank(a.clock) - clockRank(b.clock) || a.clock.localeCompare(b.clock) ||
  a.level - b.level || Number(a.self) - Number(b.self) || a.oppLevel - b.oppLevel);

const inside = (st) => st.score >= 0.4 && st.score <= 0.6;
const fmtRating = (x) => (x === Infinity || x === -Infinity ? fmtElo(x) : Number.isNaN(x) ? '-' : String(Math.round(x)));
const fmtInterval = (m, fmt) => (m && !Number.isNaN(m.rating) ? `${fmt(m.rating)} [${fmt(m.lo)}, ${fmt(m.hi)}]` : '-');

// Everything the report shows: { rows, levels, clocks, engines, opponents }.
function calibrate(games) {
  const views = games.map(gameView).filter(Boolean);
  const rows = sortRows(tallyRows(views));
  const levels = rate(rows);
  const clocks = [...new Set(rows.map((r) => r.clock))];
  return { rows, levels, clocks, games: views.length, engines: [...new Set(views.map((v) => v.engine))],
    opponents: [...new Set(views.filter((v) => !v.self).map((v) => v.opponent))] };
}

const TABLE_HEAD = ['label', 'opponent', 'clock', 'games', 'W/D/L', 'score', 'Elo difference [95%]', 'measured rating [95%]', 'score in 40-60%'];

function tableCells(c) {
  return c.rows.map((r) => [
    r.level,
    r.self ? `Velmor at ${r.oppLevel} (measured ${r.opp ? fmtRating(r.opp.rating) : '-'})` : `${r.opponent} at ${r.oppLevel}`,
    r.clock, r.st.n, `${r.w}/${r.d}/${r.l}`, `${(100 * r.st.score).toFixed(1)}%`,
    fmtInterval({ rating: r.st.elo, lo: r.st.lo, hi: r.st.hi }, fmtElo), fmtInterval(r.measured, fmtRating),
    // the 40-60% mark is for a level against the same level
    r.oppLevel !== r.level ? '-' : inside(r.st) ? 'yes' : 'no',
  ]);
}

function markdownTable(c) {
  const line = (cells) => `| ${cells.join(' | ')} |`;
  return [line(TABLE_HEAD), line(TABLE_HEAD.map(() => '---')), ...tableCells(c).map(line)].join('\n');
}

// How far the labels hold at each clock: over the levels measured directly
// against their own level of another program, and over all that have a rating.
function clockNotes(c) {
  return c.clocks.map((clock) => {
    const direct = c.rows.filter((r) => r.clock === clock && !r.self && r.oppLevel === r.level);
    const rated = c.levels.filter((l) => l.clock === clock && l.measured && Number.isFinite(l.measured.rating));
    const off = rated.map((l) => l.measured.rating - l.level);
    const parts = [`${clock}: ${direct.filter((r) => inside(r.st)).length} of ${direct.length} levels scored 40-60% against the same level`];
    if (off.length) {
      const mean = off.reduce((a, x) => a + x, 0) / off.length;
      const worst = rated[off.map(Math.abs).indexOf(Math.max(...off.map(Math.abs)))];
      parts.push(`measured minus label ${fmtElo(Math.min(...off))} to ${fmtElo(Math.max(...off))} over ${off.length} levels ` +
        `(mean ${fmtElo(mean)}; furthest: level ${worst.level}, measured ${fmtRating(worst.measured.rating)})`);
    }
    const anchored = c.rows.filter((r) => r.clock === clock && r.self);
    if (anchored.length) {
      parts.push(`anchored through Velmor against Velmor: ${anchored.map((r) => `${r.level} (against ${r.oppLevel})`).join(', ')}`);
    }
    return parts.join('; ') + '.';
  });
}

function markdown(c, sources) {
  const lines = [
    '# Velmor\'s strength levels, measured',
    '',
    `${c.games} games from ${sources.join(', ')}; engine under test: ${c.engines.join(', ') || '-'}; ` +
    `opponents: ${c.opponents.join(', ') || '-'}, each at the UCI_Elo level shown, and Velmor at other levels.`,
  ];
  if (c.engines.length > 1) lines.push('', '**More than one build of the engine under test: these runs should not be mixed.**');
  lines.push('', markdownTable(c), '',
    'Label: the UCI_Elo Velmor played at (with UCI_LimitStrength). Elo difference: Velmor\'s, from its score, with its 95% interval. ' +
    'Measured rating: the opponent\'s label plus that difference; for a level below the opponent program\'s range, the opponent is ' +
    'Velmor at a higher level and its measured rating at the same clock stands in for the label, the two intervals added in quadrature.',
    '', ...clockNotes(c).map((n) => `- ${n}`), '');
  return lines.join('\n');
}

// Measured rating against label, a bar for each interval, the line where
// they agree, one colour per clock.
function svgPlot(c) {
  const [W, H, L, R, T, B] = [720, 520, 70, 100, 40, 50]; // size, then the margins left, right, top, bottom
  const pts = c.levels.filter((l) => l.measured && !Number.isNaN(l.measured.rating));
  const values = pts.flatMap((p) => [p.measured.lo, p.measured.rating, p.measured.hi]).concat(c.levels.map((l) => l.level))
    .filter(Number.isFinite);
  const lo = Math.floor((Math.min(...values) - 100) / 200) * 200;
  const hi = Math.ceil((Math.max(...values) + 100) / 200) * 200;
  const clip = (v) => Math.max(lo, Math.min(hi, v));
  const px = (v) => L + ((v - lo) / (hi - lo)) * (W - L - R);
  const py = (v) => H - B - ((clip(v) - lo) / (hi - lo)) * (H - T - B);
  const f = (v) => v.toFixed(1);
  const out = [`<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" font-family="sans-serif" font-size="12">`,
    `<rect width="${W}" height="${H}" fill="#fff"/>`,
    `<text x="${(L + W - R) / 2}" y="20" text-anchor="middle" font-size="14">Velmor: measured rating against its UCI_Elo label (95% intervals)</text>`,
    `<rect x="${L}" y="${T}" width="${W - L - R}" height="${H - T - B}" fill="none" stroke="#999"/>`];
  for (let v = lo; v <= hi; v += 200) {
    out.push(`<line x1="${f(px(v))}" y1="${T}" x2="${f(px(v))}" y2="${H - B}" stroke="#eee"/>`,
      `<text x="${f(px(v))}" y="${H - B + 16}" text-anchor="middle">${v}</text>`,
      `<line x1="${L}" y1="${f(py(v))}" x2="${W - R}" y2="${f(py(v))}" stroke="#eee"/>`,
      `<text x="${L - 6}" y="${f(py(v) + 4)}" text-anchor="end">${v}</text>`);
  }
  out.push(`<line x1="${f(px(lo))}" y1="${f(py(lo))}" x2="${f(px(hi))}" y2="${f(py(hi))}" stroke="#888" stroke-dasharray="4 3"/>`);
  c.clocks.forEach((clock, i) => {
    const col = COLOURS[i % COLOURS.length];
    const dx = (i - (c.clocks.length - 1) / 2) * 8;
    const g = [`<g stroke="${col}" fill="${col}">`];
    for (const p of pts.filter((x) => x.clock === clock)) {
      const x = f(px(p.level) + dx);
      g.push(`<line x1="${x}" y1="${f(py(p.measured.lo))}" x2="${x}" y2="${f(py(p.measured.hi))}" stroke-width="1.5"/>`);
      if (Number.isFinite(p.measured.rating)) g.push(`<circle cx="${x}" cy="${f(py(p.measured.rating))}" r="3.5"/>`);
    }
    g.push('</g>');
    out.push(...g, `<circle cx="${W - R + 16}" cy="${T + 16 + i * 18}" r="4" fill="${col}"/>`,
      `<text x="${W - R + 26}" y="${T + 20 + i * 18}">${esc(clock)}</text>`);
  });
  out.push(`<text x="${(L + W - R) / 2}" y="${H - 12}" text-anchor="middle">label (UCI_Elo)</text>`,
    `<text transform="translate(18 ${(T + H - B) / 2}) rotate(-90)" text-anchor="middle">measured rating</text>`, '</svg>');
  return out.join('\n') + '\n';
}

module.exports = { readGames, gameView, tallyRows, chain, rate, calibrate, markdown, markdownTable, clockNotes, svgPlot };
