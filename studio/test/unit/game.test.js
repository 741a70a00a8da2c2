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
  assert.deepEqual(checkSettings({ color: 'b', mode: 'clock', minutes: 3, increment: 2, depth: 'ignored' }), { color: 'b', mode: 'clock', minutes: 3, increment: 2, elo: null, name: '' });
  // The user's name is one line of at most 40 characters.
  assert.equal(checkSettings({ color: 'w', mode: 'depth', depth: 3, name: '  Ann\n[Black "x"]\u0007 ' }).name, 'Ann [Black "x"]');
  assert.equal(checkSettings({ color: 'w', mode: 'depth', depth: 3, name: 'x'.repeat(50) }).name.length, 40);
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

test('PGN: loads with or without a FEN header; comments, variations, NAGs and marks are read past', () => {
  const g = Game.fromPgn('[FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"]\n[SetUp "1"]\n\n1. e4 Kd7 *');
  assert.equal(g.startFen, '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1');
  assert.deepEqual(g.uci, ['e2e4', 'e8d7']);
  assert.match(g.pgn(), /\[SetUp "1"\]\n\[FEN "4k3\/8\/8\/8\/8\/8\/4P3\/4K3 w - - 0 1"\][\s\S]*1\. e4 Kd7/);
  const read = [
    ['1. e4 e5 2. Nf3', ['e4', 'e5', 'Nf3']],
    ['1.e4 e5 2.Nf3!? $1 Nc6?? {a comment (with a paren} 3. Bb5 (3. Bc4 Bc5 (3... Nf6)) 3... a6 ; to the end of the line\n4. Ba4', ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6', 'Ba4']],
    ['1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6', ['e4', 'e5', 'Nf3', 'Nc6', 'Bc4', 'Bc5', 'O-O', 'Nf6']],
    // move numbers without their dot, an escape line, a lower-case promotion
    ['[FEN "4k3/P7/8/8/8/8/8/4K3 w - - 0 1"]\n\n1 a8=q+ Kd7\n%ignored 2. Qb8\n2 Qb7+', ['a8=Q+', 'Kd7', 'Qb7+']],
  ];
  for (const [pgn, sans] of read) assert.deepEqual(Game.fromPgn(pgn).sans, sans, pgn);
});

test('PGN faults are said in plain words; nothing else is loaded', () => {
  const cases = [
    ['1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. Nf9', 'move 9: Nf9 is not a legal move for White'],
    ['1. e4 e5 2. Qh9', 'move 2: Qh9 is not a legal move for White'],
    ['1. e4 e5 2. Nf3 Ke6', 'move 2: Ke6 is not a legal move for Black'],
    ['1. e5', 'move 1: e5 is not a legal move for White'],
    ['1. f3 e5 2. g4 Qh4# 3. a3', 'move 3: a3 is not a legal move for White: the game is already over'],
    ['1. e4 e5 2. hello', 'move 2: "hello" is not a move (line 1)'],
    ['1. e4 e5 2. -- Nc6', 'move 2: -- (a null move) cannot be played on a board'],
    ['1. e4 {unclosed', 'line 1: a comment opened with { is not closed with }'],
    ['1. e4 (1. d4 d5', 'a variation opened with ( is not closed with )'],
    ['[White "Ann"\n1. e4', 'line 1: a tag must look like [Name "value"]'],
    ['[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n\n1. e4', /^the FEN tag is not a position: /],
    ['   \n ', 'the PGN box is empty: paste a game into it first'],
    ['[Event "A"]\n1. e4 *\n\n[Event "B"]\n1. d4 d5 2. Ke3 *', 'game 2, move 2: Ke3 is not a legal move for White', 1],
    ['1. e4 *', 'there is no game 3 in the text (it holds 1)', 2],
    ['1. e4 *', 'the game to load must be given by its number', '1'],
    [42, /PGN must be a text/],
  ];
  for (const [pgn, message, index] of cases) {
    assert.throws(() => Game.fromPgn(pgn, index), (err) => (typeof message === 'string' ? err.message === message : message.test(err.message)), `${pgn}: ${message}`);
  }
});

test('PGN files of several games: each game its own tags and moves, a label for each', () => {
  const two = '[Event "Club"]\n[White "Ann"]\n[Black "Bo"]\n[Result "1-0"]\n\n1. e4 e5 1-0\n\n1. d4 d5 2. c4 *\n';
  const first = Game.fromPgn(two);
  assert.deepEqual(first.sans, ['e4', 'e5']);
  assert.deepEqual(first.games, { labels: ['1. Ann – Bo (Club) 1-0', '2. ? – ? *'], index: 0 });
  const second = Game.fromPgn(two, 1);
  assert.deepEqual(second.sans, ['d4', 'd5', 'c4']);
  assert.equal(second.games.index, 1);
  assert.equal(second.headers.White, undefined, 'no tag of the first game');
  assert.equal(Game.fromPgn('1. e4 *').games, null, 'one game: no choice');
});

test('PGN tags: the Seven Tag Roster first, in its order; the loaded result while the line is the loaded one', () => {
  const named = Game.fromPgn('[ECO "C20"]\n[White "Ann"]\n[Black "Bo"]\n[Event "Club B"]\n[Result "1-0"]\n[WhiteElo "1800"]\n\n1. e4 e5 1-0');
  const tags = (g) => g.pgn().split('\n\n')[0];
  assert.equal(tags(named), '[Event "Club B"]\n[Site "?"]\n[Date "????.??.??"]\n[Round "?"]\n[White "Ann"]\n[Black "Bo"]\n[Result "1-0"]\n[ECO "C20"]\n[WhiteElo "1800"]');
  assert.match(named.pgn(), /1\. e4 e5 1-0\n$/);
  named.truncate(1);
  named.play('c7c5');
  assert.match(tags(named), /\[Result "\*"\]/, 'another line: its result is not known');
  // A game played here: the studio's event and date, the players and clock the session gives.
  const played = new Game();
  played.players = { White: 'Ann', Black: 'Velmor 0.5.1 (level 1500)', TimeControl: '300+2' };
  for (const m of ['f2f3', 'e7e5', 'g2g4', 'd8h4']) played.play(m);
  assert.match(tags(played), /^\[Event "Velmor Studio"\]\n\[Site "\?"\]\n\[Date "\d{4}\.\d\d\.\d\d"\]\n\[Round "-"\]\n\[White "Ann"\]\n\[Black "Velmor 0\.5\.1 \(level 1500\)"\]\n\[Result "0-1"\]\n\[TimeControl "300\+2"\]$/);
  assert.match(played.pgn([], '1-0'), /\[Result "1-0"\][\s\S]*Qh4# 1-0\n$/, 'an ending the board does not see (time) wins over it');
  played.players = { White: 'A "quoted"\\ name\nhere' };
  assert.match(played.pgn(), /\[White "A 'quoted'\/ name here"\]/);
});
