'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Chess } = require('chess.js');
const { adjudicate, tryMove } = require('../lib/game');
const { parseBestmove, parseInfo } = require('../lib/uci');
const { loadOpenings } = require('../lib/openings');
const path = require('node:path');
const fs = require('node:fs');
const os = require('node:os');

test('checkmate goes to the side that gave it', () => {
  const c = new Chess();
  for (const m of ['f3', 'e5', 'g4', 'Qh4#']) c.move(m);
  assert.deepStrictEqual([adjudicate(c).result, adjudicate(c).why], ['0-1', 'checkmate']);
});

test('draws by rule are named', () => {
  assert.strictEqual(adjudicate(new Chess('7k/5Q2/6K1/8/8/8/8/8 b - - 0 1')).why, 'stalemate');
  assert.strictEqual(adjudicate(new Chess('8/8/4k3/8/8/3NK3/8/8 w - - 0 1')).why, 'insufficient material');
  assert.strictEqual(adjudicate(new Chess('8/8/4k3/8/8/3RK3/8/8 w - - 100 80')).why, 'fifty-move rule');
  assert.strictEqual(adjudicate(new Chess('8/8/4k3/8/8/3RK3/8/8 w - - 99 80')), null);
  const c = new Chess();
  for (let i = 0; i < 2; i++) for (const m of ['Nf3', 'Nf6', 'Ng1', 'Ng8']) c.move(m);
  assert.strictEqual(adjudicate(c).why, 'threefold repetition');
});

test('mate on the hundredth half-move is still mate', () => {
  const c = new Chess('6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80');
  c.move('Ra8#');
  assert.strictEqual(adjudicate(c).why, 'checkmate');
});

test('a move is played only when it is legal exactly as written', () => {
  const cases = [
    // [fen, uci move, SAN when legal or null]
    ['startpos', 'e2e4', 'e4'],
    ['startpos', 'e2e5', null],
    ['startpos', 'e2e4q', null], // a promotion letter on a move that is not one
    ['r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1', 'e1g1', 'O-O'],
    ['r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1', 'e8c8', 'O-O-O'],
    ['8/P6k/8/8/8/8/8/K7 w - - 0 1', 'a7a8n', 'a8=N'],
    ['8/P6k/8/8/8/8/8/K7 w - - 0 1', 'a7a8', null], // a promotion needs its piece
    ['4k3/8/8/8/8/8/8/4Kr2 w - - 0 1', 'e1f1', 'Kxf1'],
    ['4k3/8/8/8/8/8/8/4Kr2 w - - 0 1', 'e1e2', 'Ke2'],
    ['4k3/8/8/8/8/8/8/4Kr2 w - - 0 1', 'e1d1', null], // into check
  ];
  for (const [fen, uci, san] of cases) {
    const c = fen === 'startpos' ? new Chess() : new Chess(fen);
    const before = c.fen();
    const m = tryMove(c, uci);
    assert.strictEqual(m ? m.san : null, san, `${uci} in ${fen}`);
    if (!san) assert.strictEqual(c.fen(), before, `${uci} left the board as it was`);
  }
});

test('bestmove lines are read strictly', () => {
  assert.deepStrictEqual(parseBestmove('bestmove e2e4 ponder e7e5'), { move: 'e2e4', ponder: 'e7e5' });
  assert.deepStrictEqual(parseBestmove('bestmove e2e4 '), { move: 'e2e4', ponder: null });
  assert.deepStrictEqual(parseBestmove('bestmove a7a8q'), { move: 'a7a8q', ponder: null });
  assert.strictEqual(parseBestmove('bestmove a1a1').move, 'a1a1'); // shaped like a move; legality decides
  assert.strictEqual(parseBestmove('bestmove 0000').move, null);
  assert.strictEqual(parseBestmove('bestmove'), null);
  assert.strictEqual(parseBestmove('bestmove e2e4x'), null);
  assert.strictEqual(parseBestmove('bestmove e2e4 e7e5'), null);
  assert.strictEqual(parseBestmove('bestmove E2E4'), null);
});

test('info lines give depth and score', () => {
  assert.deepStrictEqual(parseInfo('info depth 7 score cp -31 time 12 nodes 900 pv e2e4 e7e5'),
    { depth: 7, cp: -31, time: 12, nodes: 900 });
  assert.strictEqual(parseInfo('info depth 9 score mate -2 pv a1a2').mate, -2);
  assert.strictEqual(parseInfo('info nodes 5 nps 10'), null);
});

test('the shipped openings are legal, each names its line, and no two reach the same position', () => {
  // [file, fewest lines]: the long plans play 200-game legs, a hundred openings with either colour
  for (const [file, fewest] of [['openings.txt', 8], ['openings-wide.txt', 100]]) {
    const o = loadOpenings(path.join(__dirname, '..', file));
    assert.ok(o.length >= fewest, `${file}: ${o.length} lines`);
    assert.strictEqual(new Set(o.map((x) => x.name)).size, o.length, file);
    const ends = o.map((x) => {
      const c = new Chess();
      for (const m of x.san) c.move(m);
      return c.fen().split(' ').slice(0, 4).join(' ');
    });
    assert.strictEqual(new Set(ends).size, o.length, `${file}: two lines transpose`);
    for (const x of o) assert.ok(x.uci.length >= 6 && x.uci.length <= 10, `${file}: ${x.name} has ${x.uci.length} plies`);
  }
});

test('a bad opening line is rejected with its line number', () => {
  const f = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'open-')), 'o.txt');
  fs.writeFileSync(f, '# c\nGood: e4 e5\nBad: e4 e4\n');
  assert.throws(() => loadOpenings(f), /o\.txt:3: "e4" is not legal in Bad/);
});

test('clock comments carry over minutes and hours', () => {
  const { fmtClock } = require('../lib/game');
  assert.strictEqual(fmtClock(7290), '0:00:07.3');
  assert.strictEqual(fmtClock(59960), '0:01:00.0');
  assert.strictEqual(fmtClock(3723456), '1:02:03.5');
  assert.strictEqual(fmtClock(-40), '0:00:00.0');
});
