'use strict';
// The calibration report's arithmetic: scores from the side of the engine
// under test, ratings against another program's levels, and the chain of
// Velmor-against-Velmor anchors below them with their intervals.
const test = require('node:test');
const assert = require('node:assert');
const { readGames, calibrate, markdown, svgPlot } = require('../lib/calibration');
const { eloStats } = require('../lib/elo');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

// clock, Velmor's level, opponent ('self' for Velmor), the opponent's level,
// Velmor's wins, draws and losses, played with colours in turn
const LEGS = [
  ['10+0.1', 1400, 'Stockfish 15.1', 1400, 12, 6, 10],
  ['10+0.1', 1000, 'self', 1400, 6, 6, 12],
  ['10+0.1', 800, 'self', 1000, 10, 4, 8],
  // two levels anchored only to each other: no rating
  ['10+0.1', 1100, 'self', 1300, 1, 0, 0],
  ['10+0.1', 1300, 'self', 1100, 1, 0, 0],
  ['3+0.03', 1400, 'Stockfish 15.1', 1400, 6, 0, 0],
  ['3+0.03', 1000, 'self', 1400, 5, 4, 3],
];

function pgn(legs) {
  const games = [];
  for (const [clock, level, opp, oppLevel, w, d, l] of legs) {
    const scores = [...Array(w).fill(1), ...Array(d).fill(0.5), ...Array(l).fill(0)];
    scores.forEach((score, i) => {
      const side = i % 2 ? 'Black' : 'White';
      const other = side === 'White' ? 'Black' : 'White';
      const result = score === 0.5 ? '1/2-1/2' : (score === 1) === (side === 'White') ? '1-0' : '0-1';
      const t = { Event: 'Velmor calibration', Round: '1.1', [side]: 'Velmor 0.6', [other]: opp === 'self' ? 'Velmor 0.6' : opp,
        Result: result, [`${side}Elo`]: level, [`${other}Elo`]: oppLevel, TimeControl: clock, EngineUnderTest: side };
      games.push(`${Object.entries(t).map(([k, v]) => `[${k} "${v}"]`).join('\n')}\n\n1. e4 e5 ${result}\n`);
    });
  }
  return games.join('\n');
}
const GAMES = pgn(LEGS);

// Games the report has no use for: no engine under test named, no level for
// it, an unfinished game.
const IGNORED = `[Event "Velmor gauntlet"]\n[White "Velmor 0.6"]\n[Black "Stockfish 15.1"]\n[Result "1-0"]\n[BlackElo "2000"]\n\n1-0\n
[Event "Velmor gauntlet"]\n[White "Velmor 0.6"]\n[Black "Stockfish 15.1"]\n[Result "1-0"]\n[BlackElo "2000"]\n[EngineUnderTest "White"]\n\n1-0\n
${pgn([['10+0.1', 1400, 'Stockfish 15.1', 1400, 1, 0, 0]]).replace(/1-0/g, '*')}`;

const near = (a, b, what) => assert.ok(Number.isFinite(a) && Math.abs(a - b) < 1e-9, `${what}: ${a} vs ${b}`);

test('ratings: the opponent\'s level plus the difference, then anchored levels through the chain', () => {
  const c = calibrate(readGames(`${GAMES}\n${IGNORED}`));
  assert.strictEqual(c.games, LEGS.reduce((n, l) => n + l[4] + l[5] + l[6], 0));
  const row = (clock, level, oppLevel) => c.rows.find((r) => r.clock === clock && r.level === level && r.oppLevel === oppLevel);
  const level = (clock, lv) => c.levels.find((l) => l.clock === clock && l.level === lv).measured;

  const direct = eloStats(12, 6, 10); // Velmor's side, whatever colour it had
  const r1400 = row('10+0.1', 1400, 1400).measured;
  near(r1400.rating, 1400 + direct.elo, 'rating');
  near(r1400.lo, 1400 + direct.lo, 'lower bound');
  near(r1400.hi, 1400 + direct.hi, 'upper bound');

  // 1000 against 1400: 1400's measured rating plus the difference, errors in quadrature
  const a = eloStats(6, 6, 12);
  const r1000 = row('10+0.1', 1000, 1400);
  assert.strictEqual(r1000.self, true);
  near(r1000.opp.rating, r1400.rating, 'opponent');
  near(r1000.measured.rating, r1400.rating + a.elo, '1000');
  near(r1000.measured.lo, r1000.measured.rating - Math.hypot(r1400.rating - r1400.lo, a.elo - a.lo), '1000 lower');
  near(r1000.measured.hi, r1000.measured.rating + Math.hypot(r1400.hi - r1400.rating, a.hi - a.elo), '1000 upper');
  // 800 against 1000: one link further
  const b = eloStats(10, 4, 8);
  const r800 = level('10+0.1', 800);
  near(r800.rating, r1000.measured.rating + b.elo, '800');
  near(r800.lo, r800.rating - Math.hypot(r1000.measured.rating - r1000.measured.lo, b.elo - b.lo), '800 lower');
  assert.strictEqual(level('10+0.1', 1100), null);
  assert.strictEqual(level('10+0.1', 1300), null);

  // a clean sweep: an open interval, carried through the anchor with the bounds added
  const sweep = eloStats(6, 0, 0);
  const s1400 = level('3+0.03', 1400);
  assert.deepStrictEqual([s1400.rating, s1400.hi], [Infinity, Infinity]);
  near(s1400.lo, 1400 + sweep.lo, 'sweep lower');
  const s1000 = level('3+0.03', 1000);
  near(s1000.lo, s1400.lo + eloStats(5, 4, 3).lo, 'anchored sweep lower');
  assert.strictEqual(s1000.rating, Infinity);
});

test('the table lists the main clock first, each level with its opponent, and says what holds', () => {
  const c = calibrate(readGames(GAMES));
  const md = markdown(c, ['calibrate-1.pgn']);
  const rows = md.split('\n').filter((l) => /^\| \d/.test(l)).map((l) => l.split(' | ').slice(0, 3).join(' | '));
  assert.deepStrictEqual(rows, [
    '| 800 | Velmor at 1000 (measured 1336) | 10+0.1',
    '| 1000 | Velmor at 1400 (measured 1425) | 10+0.1',
    '| 1100 | Velmor at 1300 (measured -) | 10+0.1',
    '| 1300 | Velmor at 1100 (measured -) | 10+0.1',
    '| 1400 | Stockfish 15.1 at 1400 | 10+0.1',
    '| 1000 | Velmor at 1400 (measured +inf) | 3+0.03',
    '| 1400 | Stockfish 15.1 at 1400 | 3+0.03',
  ]);
  assert.match(md, /\| 1400 \| Stockfish 15\.1 at 1400 \| 10\+0\.1 \| 28 \| 12\/6\/10 \| 53\.6% \| \+25 \[-\d+, \+\d+\] \| 1425 \[1\d{3}, 1\d{3}\] \| yes \|/);
  assert.match(md, /\| 1100 \| .* \| - \| - \|/);
  assert.match(md, /^- 10\+0\.1: 1 of 1 levels scored 40-60% against the same level; measured minus label .*anchored through Velmor against Velmor: 800 \(against 1000\), 1000 \(against 1400\)/m);
  assert.match(md, /^- 3\+0\.03: 0 of 1 levels scored 40-60%/m);
  assert.doesNotMatch(md, /More than one build/);
  const svg = svgPlot(c);
  assert.doesNotMatch(svg, /NaN|Infinity/);
  // a dot for each level with a finite rating, and one in the legend for each clock
  assert.strictEqual((svg.match(/<circle/g) || []).length, 3 + 2);
  assert.match(svg, />3\+0\.03<\/text>/);
});

test('the report script reads a directory of runs and puts its table between the README\'s markers', () => {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'cal-test-'));
  // a calibration played in two parts
  fs.writeFileSync(path.join(d, 'calibrate-1.pgn'), pgn(LEGS.slice(0, 3)));
  fs.writeFileSync(path.join(d, 'calibrate-2.pgn'), pgn(LEGS.slice(3)));
  const readme = path.join(d, 'README.md');
  fs.writeFileSync(readme, 'before\n<!-- calibration table -->\nold table\n<!-- end of calibration table -->\nafter\n');
  const script = path.join(__dirname, '..', 'calibrate_report.js');
  const r = spawnSync(process.execPath, [script, '--readme', readme, d], { encoding: 'utf8' });
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  const md = fs.readFileSync(path.join(d, 'calibration.md'), 'utf8');
  assert.match(md, /^94 games from calibrate-1\.pgn, calibrate-2\.pgn;/m);
  assert.match(fs.readFileSync(path.join(d, 'calibration.svg'), 'utf8'), /^<svg /);
  const text = fs.readFileSync(readme, 'utf8');
  assert.match(text, /^before\n<!-- calibration table -->\n\| label \| opponent \|[^]*\| 1400 \| Stockfish 15\.1 at 1400 \| 3\+0\.03 [^\n]*\n<!-- end of calibration table -->\nafter\n$/);
  // no markers: the README is left alone and the script says why
  fs.writeFileSync(readme, 'no markers\n');
  const bad = spawnSync(process.execPath, [script, '--readme', readme, d], { encoding: 'utf8' });
  assert.strictEqual(bad.status, 2);
  assert.match(bad.stderr, /has no "<!-- calibration table -->"/);
  assert.strictEqual(fs.readFileSync(readme, 'utf8'), 'no markers\n');
});
