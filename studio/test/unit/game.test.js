'use strict';
// What may reach the engine: FENs, settings and moves are checked before any
// command line is built from them; and how chess.js ends a game.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { Game, checkFen, checkSettings } = require('../../lib/game');
const { SAFE_LINE } = require('../../lib/engine');

test('FENs: chess.js and the engine\'s own needs decide; the text is normalised', () => {
  const bad = [
    ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1', /FEN/],
    ['position startpos\nquit', /FEN/],
    ['8/8/8/8/8/8/8/8 w - - 0 1', /king/],
    ['4k3/8/8/8/8/8/8/3KK3 w - - 0 1', /king/],
    ['P3k3/8/8/8/8/8/8/4K3 w - - 0 1', /pawn/],
    ['4k2R/8/8/8/8/8/8/4K3 w - - 0 1', /not to move is in check/],
    ['8/'.repeat(70), /at most 120/],
    [42, /text/],
  ];
  for (const [fen, re] of bad) {
    const r = checkFen(fen);
    assert.equal(r.ok, false, String(fen));
    assert.match(r.error, re, String(fen));
  }
  const good = [
    ['  4k3/8/8/8/8/8/8/4K3   w  -  -  0  1 ', '4k3/8/8/8/8/8/8/4K3 w - - 0 1'],
    ['4k3/8/8/8/8/8/8/4K2r w - - 0 1', '4k3/8/8/8/8/8/8/4K2r w - - 0 1'], // the side to move may stand in check
  ];
  for (const [fen, norm] of good) assert.deepEqual(checkFen(fen), { ok: true, fen: norm });
});

test('settings: only whole numbers in range, known colours and modes', () => {
  const bad = [
    [null, /missing/],
    [{ color: 'x', mode: 'depth', depth: 3 }, /colour/],
    [{ color: 'w', mode: 'depth', depth: 0 }, /depth/],
    [{ color: 'w', mode: 'depth', depth: 21 }, /depth/],
    [{ color: 'w', mode: 'depth', depth: 3.5 }, /depth/],
    [{ color: 'w', mode: 'depth', depth: '6\nquit' }, /depth/],
    [{ color: 'b', mode: 'clock', minutes: 0, increment: 0 }, /minutes/],
    [{ color: 'b', mode: 'clock', minutes: 5, increment: -1 }, /increment/],
    [{ color: 'b', mode: 'infinite' }, /mode/],
    [{ color: 'w', mode: 'clock', minutes: 5, increment: 0, elo: 1319 }, /elo must be a whole number from 1320 to 2850/],
    [{ color: 'w', mode: 'clock', minutes: 5, increment: 0, elo: '1500\nquit' }, /elo/],
    [{ color: 'w', mode: 'depth', depth: 3, elo: 1500 }, /needs a time control/],
  ];
  const range = [1320, 2850];
  for (const [s, re] of bad) assert.throws(() => checkSettings(s, range), re, JSON.stringify(s));
  assert.throws(() => checkSettings({ color: 'w', mode: 'clock', minutes: 5, increment: 0, elo: 1500 }), /no strength levels/);
  assert.deepEqual(checkSettings({ color: 'b', mode: 'clock', minutes: 3, increment: 2, depth: 'ignored' }), { color: 'b', mode: 'clock', minutes: 3, increment: 2, elo: null });
  assert.equal(checkSettings({ color: 'b', mode: 'clock', minutes: 3, increment: 2, elo: 1320 }, range).elo, 1320);
});

test('engine command lines: position and go', () => {
  const g = new Game();
  assert.equal(g.positionCommand(), 'position startpos');
  for (const m of ['e2e4', 'e7e5', 'g1f3']) assert.ok(g.play(m));
  assert.equal(g.positionCommand(), 'position startpos moves e2e4 e7e5 g1f3');
  const f = new Game('4k3/8/8/8/8/8/4P3/4K3 w - - 0 1');
  f.play('e2e4');
  assert.equal(f.positionCommand(), 'position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4');

  // A game too long for one engine line falls back to the position itself.
  const long = new Game();
  const shuffle = ['g1f3', 'g8f6', 'f3g1', 'f6g8'];
  for (let i = 0; i < 1000; i++) long.play(shuffle[i % 4]);
  assert.equal(long.positionCommand(), `position fen ${long.chess.fen()}`);

  const go = [
    [{ mode: 'depth', depth: 7 }, undefined, false, 'go depth 7 wtime 600000 btime 600000 movestogo 1'],
    [{ mode: 'clock', increment: 2 }, { w: 61234.7, b: -5 }, false, 'go wtime 61234 btime 1 depth 50'],
    // Standard UCI (Full UCI on): each go alone, increments to the engine.
    [{ mode: 'depth', depth: 7 }, undefined, true, 'go depth 7'],
    [{ mode: 'clock', increment: 2 }, { w: 61234.7, b: -5 }, true, 'go wtime 61234 btime 1 winc 2000 binc 2000'],
  ];
  for (const [settings, clocks, standard, line] of go) assert.equal(Game.goCommand(settings, clocks, standard), line);
  // A position within the line, for analysis and review.
  assert.equal(g.positionCommand(1), 'position startpos moves e2e4');
  assert.equal(g.positionCommand(0), 'position startpos');
  for (const line of [g.positionCommand(), long.positionCommand(), Game.goCommand({ mode: 'depth', depth: 20 })]) {
    assert.match(line, SAFE_LINE);
  }
});

test('moves: only legal ones, given as coordinates; take-back returns the turn', () => {
  const g = new Game();
  for (const m of ['e2e5', 'e2e4\nquit', 'e2e4 ', 'E2E4', null, { uci: 'e2e4' }, 'e1g1']) {
    assert.equal(g.play(m), null, JSON.stringify(m));
  }
  assert.equal(g.uci.length, 0);
  for (const m of ['e2e4', 'e7e5', 'g1f3', 'b8c6']) g.play(m);
  g.scores.push({ ply: 1, white: 20 }, { ply: 3, white: 30 });
  assert.equal(g.takeBack('w'), 2);
  assert.deepEqual(g.uci, ['e2e4', 'e7e5']);
  assert.deepEqual(g.scores, [{ ply: 1, white: 20 }]);
  assert.equal(g.takeBack('b'), 1); // back to Black, who played e7e5
  assert.equal(g.takeBack('b'), 1); // the last move: no Black turn left before it
  assert.equal(g.uci.length, 0);
  const promo = new Game('4k3/P7/8/8/8/8/8/4K3 w - - 0 1');
  assert.equal(promo.play('a7a8'), null);
  assert.equal(promo.play('a7a8n').san, 'a8=N');
});

test('the line: the cursor shows a ply, a move played there replaces the moves after it', () => {
  const g = Game.fromPgn('1. e4 e5 2. Nf3 Nc6 3. Bb5 a6');
  assert.equal(g.cursor, 6);
  // ply asked, accepted, cursor after
  for (const [ply, ok, cursor] of [[-1, true, 0], [7, true, 6], [2.5, false, 6], ['3', false, 6], [2, true, 2]]) {
    assert.equal(g.setCursor(ply), ok, String(ply));
    assert.equal(g.cursor, cursor, String(ply));
  }
  assert.equal(g.fens[g.cursor], 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2');
  assert.equal(g.turnAt(2), 'w');
  assert.equal(g.status(0).over, false);
  g.scores.push({ ply: 2, white: 10 }, { ply: 4, white: 20 });
  assert.equal(g.playAt(2, 'e1e3'), null); // not legal there: nothing changes
  assert.equal(g.length, 6);
  assert.equal(g.playAt(2, 'd2d4').san, 'd4');
  assert.deepEqual(g.sans, ['e4', 'e5', 'd4']);
  assert.equal(g.cursor, 3);
  assert.equal(g.chess.fen(), g.fens[3]);
  assert.deepEqual(g.scores, [{ ply: 2, white: 10 }]);
  assert.deepEqual(g.pvSan(['e7e6', 'd4e5'], 2), []); // a variation read from the wrong side stops at once
  assert.deepEqual(g.pvSan(['e5d4', 'd1d4'], 3), ['exd4', 'Qxd4']);
});

test('endings chess.js reports', () => {
  const cases = [
    ['checkmate', '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', ['d1d8'], '1-0'],
    ['stalemate', '7k/8/6Q1/8/8/8/8/K7 w - - 0 1', ['g6f7'], '1/2-1/2'],
    ['threefold repetition', undefined, ['g1f3', 'g8f6', 'f3g1', 'f6g8', 'g1f3', 'g8f6', 'f3g1', 'f6g8'], '1/2-1/2'],
    ['fifty-move rule', '4k3/8/8/8/8/8/8/R3K3 w - - 99 80', ['a1a2'], '1/2-1/2'],
    ['insufficient material', '4k3/8/8/8/8/8/3n4/4K3 w - - 0 1', ['e1d2'], '1/2-1/2'],
  ];
  for (const [reason, fen, moves, result] of cases) {
    const g = new Game(fen);
    for (const m of moves) assert.ok(g.play(m), `${reason}: ${m}`);
    assert.deepEqual(g.status(), { over: true, result, reason });
  }
  assert.deepEqual(new Game().status(), { over: false, check: false });
});

test('PGN: loads with or without a FEN header, refuses what does not parse', () => {
  const g = Game.fromPgn('[FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"]\n[SetUp "1"]\n\n1. e4 Kd7 *');
  assert.equal(g.startFen, '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1');
  assert.deepEqual(g.uci, ['e2e4', 'e8d7']);
  assert.match(g.pgn({ White: 'User' }), /\[FEN "4k3\/8\/8\/8\/8\/8\/4P3\/4K3 w - - 0 1"\][\s\S]*1\. e4 Kd7/);
  assert.deepEqual(Game.fromPgn('1. e4 e5 2. Nf3').uci, ['e2e4', 'e7e5', 'g1f3']);
  // A loaded game keeps its own tags when saved; its result is the line's.
  const named = Game.fromPgn('[Event "Club B"]\n[White "Ann"]\n[Black "Bo"]\n[Result "1-0"]\n\n1. e4 e5 1-0');
  assert.match(named.pgn(), /^\[Event "Club B"\]\n\[Date "[\d.]+"\]\n\[White "Ann"\]\n\[Black "Bo"\]\n\[Result "\*"\]/);
  assert.match(named.pgn({ White: 'A "quoted"\\ name\nhere' }), /\[White "A 'quoted'\/ name here"\]/);
  for (const bad of ['1. e4 e5 2. Qh9', '1. e5', 42]) assert.throws(() => Game.fromPgn(bad), /PGN/);
});
