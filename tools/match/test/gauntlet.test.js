'use strict';
// The runner's gauntlet modes against scripted engines: movestogo clocks,
// time odds, and plans of several legs with their table and page.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { tmp, fake, run, readBack, none, faultsOf } = require('./helpers');
const { loadOpenings } = require('../lib/openings');
const { calibrate, readGames } = require('../lib/calibration');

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

// The options each engine process was started with, from its input: a
// process begins at "uci", its options end at its first "isready".
function sessions(file) {
  const out = [];
  let cur = null;
  for (const line of goLines(file)) {
    if (line === 'uci') out.push((cur = []));
    else if (line === 'isready') cur = null;
    else if (cur && line.startsWith('setoption ')) cur.push(line.replace(/^setoption name (.*) value (.*)$/, '$1=$2'));
  }
  return out;
}
const tags = (g) => Object.fromEntries([...g.matchAll(/^\[(\w+) "([^"]*)"\]$/gm)].map((m) => [m[1], m[2]]));
const VELMORISH = 'offer=Hash:spin:1:128,Full+UCI:check,UCI_LimitStrength:check,UCI_Elo:spin:800:2400';

test('per-leg options reach the engine in order and show in the labels, the PGN and the page; Velmor plays itself', () => {
  const d = tmp();
  const input = path.join(d, 'in.txt');
  const rec = path.join(d, 'go.txt');
  const plan = path.join(d, 'plan.json');
  fs.writeFileSync(plan, JSON.stringify({
    event: 'Velmor trial',
    engineOptions: { Hash: 16 },
    opponents: { beta: { path: fake(d, 'Beta', 'offer=UCI_LimitStrength:check,UCI_Elo:spin:1350:2850') },
      velmor: { options: { 'Full UCI': true } } },
    legs: [
      { opponent: 'beta', elo: 1500, tc: '2+0.05', games: 2 },
      { opponent: 'beta', elo: 1500, tc: '2+0.05', options: { 'Full UCI': true }, games: 2 },
      { opponent: 'velmor', elo: 1400, level: 1000, options: { 'Full UCI': true }, tc: '2+0.05', games: 2 },
    ],
  }));
  const r = run(d, fake(d, 'Alpha', `${VELMORISH} input=${input} record=${rec}`), fake(d, 'Unused', ''),
    ['--plan', plan, '--concurrency', '1', '--option', 'Hash=32']);
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  // the plan's options, the leg's, the command line's over both; the opponent Velmor has its own
  assert.deepStrictEqual(sessions(input), [
    ['Hash=32'],
    ['Hash=32', 'Full UCI=true'],
    ['Hash=32', 'Full UCI=true', 'UCI_LimitStrength=true', 'UCI_Elo=1000'],
    ['Full UCI=true', 'UCI_LimitStrength=true', 'UCI_Elo=1400'],
  ]);
  // depth 50 goes with the clock only while Velmor keeps an earlier go's depth: the first leg's moves
  const gos = goLines(rec);
  const plain = gos.findIndex((g) => !/ depth /.test(g));
  assert.ok(plain > 0 && gos.slice(0, plain).every((g) => / depth 50$/.test(g)), gos.join('\n'));
  assert.ok(gos.slice(plain).every((g) => !/ depth /.test(g)), gos.join('\n'));

  const report = fs.readFileSync(path.join(d, 'out', 'games.summary.txt'), 'utf8');
  const results = report.slice(0, report.indexOf('\nfaults '));
  const rows = results.split('\n').filter((l) => /^(beta|velmor|all)/.test(l)).map((l) => l.split(/\s{2,}/).slice(0, 3));
  assert.deepStrictEqual(rows, [
    ['beta@1500', '2+0.05', '2'], ['beta@1500', '2+0.05 Full UCI', '2'], ['beta@1500', 'all', '4'],
    ['velmor@1400', '2+0.05 Full UCI, UCI_Elo 1000', '2'], ['all', 'all', '6'],
  ]);
  // the two legs that differ in Velmor's options alone, side by side
  assert.match(report, /options compared, same opponent, clock and openings:\nopponent .*\nbeta@1500 +2\+0\.05 Full UCI +none +\d+\.\d% vs \d+\.\d% +[-+]/);
  const clockRows = report.split('\n').filter((l) => /^2\+0\.05/.test(l)).map((l) => l.split(/\s{2,}/)[0]);
  assert.deepStrictEqual(clockRows, ['2+0.05', '2+0.05 Full UCI', '2+0.05 Full UCI, UCI_Elo 1000']);

  const games = readBack(r.pgn).map(tags);
  assert.ok(games.every((g) => g.Event === 'Velmor trial'));
  const leg = (n) => games.filter((g) => g.Round.startsWith(`${n}.`)).sort((a, b) => a.Round.localeCompare(b.Round));
  assert.deepStrictEqual(leg(2).map((g) => [g.Leg, g.EngineUnderTest, g.White, g.WhiteElo, g.BlackElo]), [
    ['2+0.05 Full UCI against beta@1500', 'White', 'Alpha 1.0', undefined, '1500'],
    ['2+0.05 Full UCI against beta@1500', 'Black', 'Beta 1.0', '1500', undefined],
  ]);
  // against itself, both sides have a level and the tag says which one is under test
  assert.deepStrictEqual(leg(3).map((g) => [g.White, g.Black, g.WhiteElo, g.BlackElo, g.EngineUnderTest]), [
    ['Alpha 1.0', 'Alpha 1.0', '1000', '1400', 'White'],
    ['Alpha 1.0', 'Alpha 1.0', '1400', '1000', 'Black'],
  ]);
  // legs that differ in an option play the same openings in the same order
  for (const n of [2, 3]) assert.deepStrictEqual(leg(n).map((g) => g.Opening), leg(1).map((g) => g.Opening));
  const page = fs.readFileSync(path.join(d, 'out', 'games.html'), 'utf8');
  assert.match(page, />2\+0\.05 Full UCI, UCI_Elo 1000<\/text>/);
  // the calibration report reads the levels back: only the leg with a level on both sides counts
  const cal = calibrate(readGames(r.pgn));
  assert.deepStrictEqual(cal.rows.map((x) => [x.clock, x.level, x.self, x.oppLevel, x.st.n]), [['2+0.05', 1000, true, 1400, 2]]);
});

test('Velmor as the opponent gets depth 50 with its clock unless it plays as a standard UCI engine', () => {
  const d = tmp();
  const rec = path.join(d, 'go.txt');
  const plan = path.join(d, 'plan.json');
  fs.writeFileSync(plan, JSON.stringify({
    opponents: { velmor: {} },
    legs: [{ opponent: 'velmor', tc: '2+0.05', options: { 'Full UCI': true }, games: 1 }],
  }));
  const r = run(d, fake(d, 'Alpha', `${VELMORISH} record=${rec}`), fake(d, 'Unused', ''), ['--plan', plan]);
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  const gos = goLines(rec); // the engine under test is white
  assert.match(gos[0], /^go wtime 2000 btime 2000 winc 50 binc 50$/);
  assert.match(gos[1], /^go wtime \d+ btime 2000 winc 50 binc 50 depth 50$/);
});

test('an option the engine did not announce, or a value outside its range, fails that leg before any game', () => {
  const d = tmp();
  const input = path.join(d, 'in.txt');
  const plan = path.join(d, 'plan.json');
  fs.writeFileSync(plan, JSON.stringify({
    opponents: { beta: { path: fake(d, 'Beta', 'offer=UCI_LimitStrength:check,UCI_Elo:spin:1350:2850') } },
    legs: [
      { opponent: 'beta', tc: '2+0.05', games: 2 },
      { opponent: 'beta', tc: '2+0.05', options: { 'Full UCI': true }, games: 2 },
      { opponent: 'beta', elo: 1000, tc: '2+0.05', games: 2 },
    ],
  }));
  const r = run(d, fake(d, 'Alpha', `offer=Hash:spin:1:128 input=${input}`), fake(d, 'Unused', ''),
    ['--plan', plan, '--concurrency', '2']);
  assert.strictEqual(r.status, 1, r.stdout + r.stderr);
  const why2 = 'leg 2 (2+0.05 Full UCI against beta): not played: Alpha 1.0: no option "Full UCI" (its options: Hash)';
  const why3 = 'leg 3 (2+0.05 against beta@1000): not played: Beta 1.0: "UCI_Elo" takes a whole number from 1350 to 2850, not "1000"';
  for (const why of [why2, why3]) {
    assert.ok(r.stdout.includes(`match: ${why}`), r.stdout);
    assert.ok(fs.readFileSync(path.join(d, 'out', 'games.summary.txt'), 'utf8').includes(why));
  }
  assert.deepStrictEqual(faultsOf(r.summary, 'Alpha'), none);
  assert.deepStrictEqual(readBack(r.pgn).map((g) => tags(g).Round.split('.')[0]), ['1', '1']);
  assert.doesNotMatch(fs.readFileSync(input, 'utf8'), /setoption/);
});

test('an interleaved plan plays its legs a pair of games at a time, in turn', () => {
  const d = tmp();
  const plan = path.join(d, 'plan.json');
  fs.writeFileSync(plan, JSON.stringify({
    interleave: true,
    opponents: { beta: { path: fake(d, 'Beta', '') } },
    legs: [{ opponent: 'beta', tc: '2+0.05', games: 4 }, { opponent: 'beta', tc: '1+0.05', games: 2 }],
  }));
  const r = run(d, fake(d, 'Alpha', ''), fake(d, 'Unused', ''), ['--plan', plan, '--concurrency', '1']);
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  assert.deepStrictEqual(readBack(r.pgn).map((g) => tags(g).Round), ['1.1', '1.2', '2.1', '2.2', '1.3', '1.4']);
});
