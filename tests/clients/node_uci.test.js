'use strict';
// Velmor with Full UCI on, driven by node-uci, a UCI client library of its
// own (not ours): what an analysis script asks for, it gets. chess.js checks
// every move. VELMOR_ENGINE names another engine binary.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { Engine } = require('node-uci');
const { Chess } = require('chess.js');

const ENGINE = process.env.VELMOR_ENGINE || path.resolve(__dirname, '../../build/release/velmor');
const MIDDLE_GAME = 'r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq - 0 7';
const MATE_IN_TWO = '7k/8/6K1/8/8/8/8/6Q1 w - - 0 1';

let engine;
const lines = []; // every whole line the engine printed after uciok
let partial = '';

before(async () => {
  engine = new Engine(ENGINE);
  await engine.init();
  engine.proc.stdout.on('data', (d) => {
    const parts = (partial + d).split('\n');
    partial = parts.pop();
    lines.push(...parts.filter((l) => l.trim()));
  });
  await engine.setoption('Full UCI', 'true');
  await engine.setoption('Ponder', 'false'); // python-chess sends this every session
  await engine.isready();
});

after(async () => {
  if (engine) await engine.quit();
});

function legal(fen, move) {
  const chess = new Chess(fen);
  try {
    chess.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
    return true;
  } catch {
    return false;
  }
}

const lastInfo = (result) => result.info.filter((i) => i.depth).at(-1);

test('the options a client looks for are announced', () => {
  for (const name of ['Hash', 'Full UCI', 'Move Overhead', 'Threads', 'Clear Hash', 'MultiPV', 'UCI_LimitStrength', 'UCI_Elo']) {
    assert.ok(engine.options.has(name), name);
  }
  assert.deepEqual(engine.options.get('Threads'), { type: 'spin', default: 1, min: 1, max: 1 });
});

test('fixed depth, time and nodes are honoured', async () => {
  await engine.position(MIDDLE_GAME);
  let r = await engine.go({ depth: 8 });
  assert.equal(lastInfo(r).depth, 8);
  assert.ok(legal(MIDDLE_GAME, r.bestmove), r.bestmove);

  r = await engine.go({ movetime: 700 });
  assert.ok(lastInfo(r).time >= 600, `searched ${lastInfo(r).time} ms of 700`);
  assert.ok(legal(MIDDLE_GAME, r.bestmove), r.bestmove);

  const runs = [];
  for (let i = 0; i < 2; i++) {
    await engine.ucinewgame();
    await engine.position(MIDDLE_GAME);
    r = await engine.go({ nodes: 200000 });
    assert.equal(lastInfo(r).nodes, 200000);
    runs.push(`${r.bestmove} ${lastInfo(r).score.value} ${lastInfo(r).pv}`);
  }
  assert.equal(runs[0], runs[1], 'the same node count in a new game gives the same result');
});

test('increments are spent and the clock is kept', async () => {
  await engine.position('startpos', ['e2e4', 'e7e5']);
  const started = Date.now();
  const r = await engine.go({ wtime: 3000, btime: 3000, winc: 2000, binc: 2000 });
  const took = Date.now() - started;
  assert.ok(took < 3000, `took ${took} ms of a 3 s clock`);
  assert.ok(lastInfo(r).time >= 1000, `only ${lastInfo(r).time} ms with a 2 s increment`);
});

test('mate and searchmoves', async () => {
  await engine.position(MATE_IN_TWO);
  let r = await engine.go({ mate: 2 });
  assert.deepEqual(lastInfo(r).score, { unit: 'mate', value: 2 });

  await engine.position('startpos');
  r = await engine.go({ depth: 6, searchmoves: ['a2a3', 'h2h4'] });
  assert.ok(['a2a3', 'h2h4'].includes(r.bestmove), r.bestmove);
});

test('MultiPV 3 gives three lines a depth, best first', async () => {
  await engine.setoption('MultiPV', '3');
  await engine.position(MIDDLE_GAME);
  const r = await engine.go({ depth: 7 });
  await engine.setoption('MultiPV', '1');
  const at7 = r.info.filter((i) => i.depth === 7 && i.multipv);
  assert.deepEqual(at7.map((i) => i.multipv), [1, 2, 3]);
  const firsts = at7.map((i) => i.pv.split(' ')[0]);
  assert.equal(new Set(firsts).size, 3, firsts.join(' '));
  const scores = at7.map((i) => i.score.value);
  assert.deepEqual([...scores].sort((a, b) => b - a), scores);
  assert.equal(r.bestmove, firsts[0]);
});

test('analysis: readyok while thinking, then stop', async () => {
  await engine.position(MIDDLE_GAME);
  const emitter = engine.goInfinite();
  const depths = [];
  emitter.on('data', (d) => d.depth && depths.push(d.depth));
  await new Promise((resolve) => {
    const wait = () => (depths.some((d) => d >= 5) ? resolve() : setTimeout(wait, 20));
    wait();
  });
  engine.write('isready');
  const readyAt = lines.length;
  await new Promise((resolve) => {
    const wait = () => (lines.slice(readyAt).some((l) => l.trim() === 'readyok') ? resolve() : setTimeout(wait, 20));
    wait();
  });
  assert.ok(!lines.slice(readyAt).some((l) => l.startsWith('bestmove')), 'readyok came before any bestmove');
  const r = await engine.stop();
  assert.ok(legal(MIDDLE_GAME, r.bestmove), r.bestmove);
});

test('only lines a UCI client knows', () => {
  const standard = /^(id |option |uciok$|readyok$|info (depth|nodes|string) |bestmove )/;
  assert.ok(lines.length > 50);
  assert.deepEqual(lines.map((l) => l.trim()).filter((l) => !standard.test(l)), []);
});
