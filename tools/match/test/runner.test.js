'use strict';
// Runs the match runner against scripted engines and checks that each kind of
// misbehaviour is caught, scored and reported.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { tmp, fake, run, runAsync, readBack, faultsOf, none } = require('./helpers');

test('clean games pass, alternate colours and keep one opening per pair', () => {
  const d = tmp();
  const r = run(d, fake(d, 'Alpha', 'banner'), fake(d, 'Beta', ''), ['--games', '4', '--tc', '5+0.05']);
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  assert.match(r.summary, /4 games/);
  const m = /\+(\d+) =(\d+) -(\d+)/.exec(r.summary);
  assert.strictEqual(Number(m[1]) + Number(m[2]) + Number(m[3]), 4);
  assert.deepStrictEqual(faultsOf(r.summary, 'Alpha'), none);
  assert.deepStrictEqual(faultsOf(r.summary, 'Beta'), none);
  const games = readBack(r.pgn);
  assert.strictEqual(games.length, 4);
  const tag = (g, k) => (new RegExp(`\\[${k} "([^"]*)"\\]`).exec(g) || [])[1];
  const byRound = {};
  for (const g of games) byRound[tag(g, 'Round')] = g;
  assert.strictEqual(tag(byRound[1], 'White'), 'Alpha 1.0');
  assert.strictEqual(tag(byRound[2], 'White'), 'Beta 1.0');
  assert.strictEqual(tag(byRound[1], 'Opening'), tag(byRound[2], 'Opening'));
  assert.notStrictEqual(tag(byRound[1], 'Opening'), tag(byRound[3], 'Opening'));
  for (const g of games) {
    assert.strictEqual(tag(g, 'Termination'), 'normal');
    assert.match(tag(g, 'Result'), /^(1-0|0-1|1\/2-1\/2)$/);
    assert.ok(g.trim().endsWith(tag(g, 'Result')));
  }
});

const cases = [
  ['crash', 'crash', 'abandoned'],
  ['illegal', 'illegal', 'rules infraction'],
  ['nomove', 'illegal', 'rules infraction'],
  ['garbled', 'garbled', 'rules infraction'],
  ['hang', 'hang', 'stalled'],
  ['slow', 'time', 'time forfeit'],
];
for (const [fault, kind, termination] of cases) {
  test(`an engine showing "${fault}" loses, is restarted and fails the run`, () => {
    const d = tmp();
    const r = run(d, fake(d, 'Alpha', `fault=${fault} at=3`), fake(d, 'Beta', ''),
      ['--games', '2', '--concurrency', '1', '--tc', '1+0', '--hang-grace', '300']);
    assert.strictEqual(r.status, 1, r.stdout + r.stderr);
    // two games, two faults: the engine came back fresh for the second
    assert.deepStrictEqual(faultsOf(r.summary, 'Alpha'), { ...none, [kind]: 2 });
    assert.deepStrictEqual(faultsOf(r.summary, 'Beta'), none);
    assert.match(r.summary, /\+0 =0 -2/);
    assert.strictEqual((r.pgn.match(new RegExp(`\\[Termination "${termination}"\\]`, 'g')) || []).length, 2);
    assert.strictEqual(readBack(r.pgn).length, 2);
    const logs = fs.readdirSync(path.join(d, 'out')).filter((f) => f.endsWith(`-${kind}.log`));
    assert.strictEqual(logs.length, 2);
    const log = fs.readFileSync(path.join(d, 'out', logs[0]), 'utf8');
    assert.match(log, /> position startpos moves /);
    assert.match(log, /> go wtime /);
  });
}

test('a fault by the opponent fails the run as well', () => {
  const d = tmp();
  const r = run(d, fake(d, 'Alpha', ''), fake(d, 'Beta', 'fault=crash at=2'), ['--games', '1', '--tc', '1+0']);
  assert.strictEqual(r.status, 1);
  assert.deepStrictEqual(faultsOf(r.summary, 'Beta'), { ...none, crash: 1 });
  assert.match(r.summary, /\+1 =0 -0/);
  assert.match(r.stdout, /misbehaved too/);
});

test('an engine that will not start is scored, and the run gives up after three tries', () => {
  const d = tmp();
  const r = run(d, fake(d, 'Alpha', 'fault=nostart'), fake(d, 'Beta', ''), ['--games', '6', '--concurrency', '1', '--tc', '1+0']);
  assert.strictEqual(r.status, 1);
  assert.match(r.summary, /3 games/);
  assert.match(r.stdout, /failed to start three times/);
});

test('clocks run down by the time used, from go to bestmove, and up by the increment after the move', async () => {
  // [time control, base ms, increment ms, extra options]; Alpha takes 100 ms a move, Beta 5
  const cases = [
    ['3+0.5', 3000, 500, []],
    ['1+1', 1000, 1000, []],
    ['3+2', 3000, 2000, []],
    ['1+1', 1000, 1000, ['--option', 'Full UCI=true']], // a standard UCI engine needs no depth
  ];
  const runs = await Promise.all(cases.map(([tc, , , extra]) => {
    const d = tmp();
    const rec = path.join(d, 'go.txt');
    return runAsync(d, fake(d, 'Alpha', `think=100 thinkfor=20 record=${rec} offer=Full+UCI:check`), fake(d, 'Beta', 'think=5'),
      ['--games', '1', '--tc', tc, ...extra]).then((r) => ({ r, rec }));
  }));
  const num = (line, k) => Number(new RegExp(` ${k} (\\d+)`).exec(line)[1]);
  cases.forEach(([tc, base, inc, extra], i) => {
    const { r, rec } = runs[i];
    assert.strictEqual(r.status, 0, tc + r.stdout + r.stderr);
    const gos = fs.readFileSync(rec, 'utf8').trim().split('\n').slice(0, 20);
    const depth = extra.length ? '' : ' depth 50';
    for (const g of gos) assert.strictEqual(g.replace(/^go wtime \d+ btime \d+/, ''), ` winc ${inc} binc ${inc}${depth}`, tc);
    assert.strictEqual(num(gos[0], 'wtime'), base, tc);
    // Alpha is white in game 1: its clock gains the increment and loses at least the 100 ms it thought
    for (let j = 1; j < gos.length; j++) {
      const dw = num(gos[j], 'wtime') - num(gos[j - 1], 'wtime');
      const db = num(gos[j], 'btime') - num(gos[j - 1], 'btime');
      assert.ok(dw > inc - 300 && dw <= inc - 100 + 1, `${tc}: white clock moved by ${dw}`);
      assert.ok(db > inc - 200 && db <= inc - 5 + 1, `${tc}: black clock moved by ${db}`);
    }
  });
});

test('fixed-depth games send the depth with a safety clock of a quarter of the move timeout', () => {
  const d = tmp();
  const rec = path.join(d, 'go.txt');
  const r = run(d, fake(d, 'Alpha', `record=${rec}`), fake(d, 'Beta', ''), ['--games', '1', '--depth', '3']);
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  const gos = fs.readFileSync(rec, 'utf8').trim().split('\n');
  // 60 s move timeout: clock 18750 ms, of which movestogo 1 lets Velmor spend 15 s
  for (const g of gos) assert.strictEqual(g, 'go depth 3 wtime 18750 btime 18750 movestogo 1');
  assert.match(r.pgn, /\[TimeControl "-"\]/);
});

test('a hang at fixed depth is caught by the move deadline', () => {
  const d = tmp();
  const r = run(d, fake(d, 'Alpha', 'fault=hang at=2'), fake(d, 'Beta', ''),
    ['--games', '1', '--depth', '3', '--move-timeout', '500', '--hang-grace', '200']);
  assert.strictEqual(r.status, 1);
  assert.deepStrictEqual(faultsOf(r.summary, 'Alpha'), { ...none, hang: 1 });
  assert.match(r.pgn, /no bestmove within 500 ms at depth 3/);
});

test('a side that ponders thinks on the reply it expects: a hit is a ponderhit, a miss a stop', () => {
  const d = tmp();
  const input = path.join(d, 'alpha.in');
  const r = run(d, fake(d, 'Alpha', `offer=Ponder:check input=${input} think=20`), fake(d, 'Beta', 'think=20'),
    ['--games', '2', '--concurrency', '1', '--tc', '3+0.05', '--option', 'Ponder=true']);
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  assert.deepStrictEqual(faultsOf(r.summary, 'Alpha'), none);
  const lines = fs.readFileSync(input, 'utf8').split('\n');
  const ponders = lines.filter((l) => l.startsWith('go ponder '));
  const hits = lines.filter((l) => l === 'ponderhit').length;
  const stops = lines.filter((l) => l === 'stop').length;
  assert.ok(ponders.length > 4, `${ponders.length} ponder searches`);
  assert.ok(hits > 0 && stops > 0, `${hits} hits, ${stops} stops`);
  assert.strictEqual(hits + stops, ponders.length, 'every ponder search ended by a ponderhit or a stop');
  // the expected reply is on the position of the ponder search
  const at = lines.findIndex((l) => l.startsWith('go ponder '));
  assert.match(lines[at - 1], /^position startpos moves /);
  // the clock table counts the hits
  const html = fs.readFileSync(path.join(d, 'out', 'games.html'), 'utf8');
  assert.match(html, /ponder hits/);
  const row = /<tr><td>3\+0\.05 Ponder<\/td>((?:<td>[^<]*<\/td>)*)<\/tr>/.exec(html);
  assert.ok(row, html);
  const cells = row[1].match(/<td>([^<]*)<\/td>/g).map((c) => c.slice(4, -5));
  assert.strictEqual(Number(cells[cells.length - 2]), hits, row[0]);
});
