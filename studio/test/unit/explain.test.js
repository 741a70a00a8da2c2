'use strict';
// The explain answer read from the engine: a recorded session
// (test/fixtures/explain.log, "> " lines are what was sent, with Full UCI
// on), broken copies of it that must be refused, the blend and the layers
// worked out from it, and the engine itself over a game's positions.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Chess } = require('chess.js');
const { parseExplain, explainData, whiteView, LAYERS } = require('../../lib/explain');

const ENGINE = path.resolve(__dirname, '../../../build/release/velmor');
const log = fs.readFileSync(path.join(__dirname, '../fixtures/explain.log'), 'utf8').split('\n');

// The answer lines to the nth "explain..." command after the position `pos`.
function answer(pos) {
  const i = log.indexOf(`> position ${pos}`);
  assert.ok(i >= 0, `no position ${pos} in the log`);
  let j = i + 1;
  while (log[j].startsWith('> ')) j++;
  let k = j;
  while (k < log.length && !log[k].startsWith('> ')) k++;
  return log.slice(j, k);
}

const START_E4 = 'startpos moves e2e4';
const QUEEN_H4 = 'fen 2k5/r7/8/8/7q/8/5PPP/RN4K1 w - - 0 1';
const PAWNS = 'fen 8/5k2/8/2P5/1P6/8/5K2/8 w - - 0 1';
const DRAWN = 'fen 8/8/3kb3/8/8/8/3KN3/8 w - - 0 1';
const QUEENS = 'fen QQQQQQQQ/PPPPPPP1/8/8/3k4/8/pppppppp/rnbqKbnr w - - 0 1';
const PLAIN = 'fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4';

test('explain: the recorded answers, line by line', () => {
  const cases = [
    // position, score, score white, material, blend, drawn, hung, king danger
    [START_E4, -47, 47, 8460, { mg: 47, mgWeight: 5730, eg: 38, egWeight: 0, span: 5730, value: 47 }, false, [0, 0], [0, 0]],
    [QUEEN_H4, -428, -428, 2740, { mg: -393, mgWeight: 10, eg: -429, egWeight: 5720, span: 5730, value: -428 }, false, [500, 500], [4, 3]],
    // At most 2730 of material the end game's figure stands alone.
    [PAWNS, 315, 315, 200, { mg: 0, mgWeight: 0, eg: 315, egWeight: 5730, span: 5730, value: 315, endgame: true }, false, [0, 0], [0, 0]],
    [DRAWN, 0, 0, 660, { mg: 0, mgWeight: 0, eg: -47, egWeight: 5730, span: 5730, value: -47, endgame: true }, true, [0, 0], [0, 0]],
    // Promotions above the start's material: the end game weighs less than nothing.
    [QUEENS, 4427, 4427, 13330, { mg: 4467, mgWeight: 10600, eg: 4514, egWeight: -4870, span: 5730, value: 4427 }, false, [0, 100], null],
    [PLAIN, -36, -36, 8460, { mg: -36, mgWeight: 5730, eg: -36, egWeight: 0, span: 5730, value: -36 }, false, [1100, 100], null],
  ];
  for (const [pos, score, white, material, blend, drawn, [hw, hb], danger] of cases) {
    const x = parseExplain(answer(pos));
    assert.deepEqual([x.score, x.scoreWhite, x.material, x.blend, x.drawn, x.hung.w, x.hung.b], [score, white, material, blend, drawn, hw, hb], pos);
    if (danger) assert.deepEqual([x.kingDanger.w, x.kingDanger.b], danger, pos);
    assert.deepEqual(x.steps.map((s) => s.name), ['pawns', 'pieces', 'king safety', 'development'], pos);
  }
  const e4 = parseExplain(answer(START_E4));
  const part = (x, step, name) => x.steps.find((s) => s.name === step).parts.find((p) => p.name === name);
  // material and piece-square stand under both pawns and pieces: each under its own step.
  assert.deepEqual(part(e4, 'pawns', 'material').squares.find((q) => q.square === 'e4'), { square: 'e4', colour: 'w', mg: 90, eg: 100 });
  assert.deepEqual(part(e4, 'pieces', 'material').squares.find((q) => q.square === 'd1'), { square: 'd1', colour: 'w', mg: 1050, eg: 1050 });
  assert.deepEqual(part(e4, 'development', 'centre-pawns').squares.map((q) => q.square), ['d5', 'f5']);
  assert.deepEqual(part(e4, 'pieces', 'mobility').w, { mg: -30, eg: -30 });
  const q = parseExplain(answer(QUEEN_H4));
  assert.deepEqual(part(q, 'king safety', 'king-attack').squares, [{ square: 'f2', colour: 'w', mg: -8, eg: 0 }, { square: 'h2', colour: 'w', mg: -8, eg: 0 }]);
  assert.deepEqual(q.hung.squares, [{ square: 'a1', colour: 'w', value: 500 }, { square: 'a7', colour: 'b', value: 500 }]);
  // Plain explain: the same lines without the squares.
  assert.ok(parseExplain(answer(PLAIN)).steps.every((s) => s.parts.every((p) => p.squares.length === 0)));
  // Without Full UCI the lines come bare.
  assert.deepEqual(parseExplain(answer(START_E4).map((l) => l.replace(/^info string /, ''))), e4);
});

test('explain: refusals and answers that do not add up are errors, not tables', () => {
  const lines = answer(QUEEN_H4);
  const change = (from, to) => {
    const i = lines.indexOf(from);
    assert.ok(i >= 0, from);
    return lines.map((l, k) => (k === i ? to : l));
  };
  const cases = [
    ['a refusal', answer('fen 8/8/8/8/8/8/8/8 w - - 0 1'), /^Error, position not playable: needs exactly one king of each colour$/],
    ['an unknown form', [log[log.indexOf('> explain sideways') + 1]], /^explain: no such form: sideways/],
    ['no answer', ['readyok'], /no answer/],
    ['a part off by one', change('info string   passed 26 55 0 0', 'info string   passed 26 56 0 0'), /parts of pawns \(w eg\) do not add up/],
    ['a step off by one', change('info string development -10 0 0 0', 'info string development -10 1 0 0'), /the steps \(w eg\) do not add up/],
    ['a square off by one', change('info string     square shelter g2 w 18 0', 'info string     square shelter g2 w 17 0'), /squares of king safety shelter \(w mg\)/],
    ['a hung piece off', change('info string     square hung a7 b 500', 'info string     square hung a7 b 400'), /hung pieces \(b\)/],
    ['the blend\'s weight', change('info string blend (mg -393 x 10 + eg -429 x 5720) / 5730 = -428', 'info string blend (mg -393 x 11 + eg -429 x 5720) / 5730 = -428'), /blend's figures/],
    ['the blend rounded', change('info string blend (mg -393 x 10 + eg -429 x 5720) / 5730 = -428', 'info string blend (mg -393 x 10 + eg -429 x 5720) / 5730 = -429'), /the blend do not/],
    ['the score', change('info string score white -428', 'info string score white 428'), /the score/],
    ['a line missing', lines.filter((l) => !l.includes('material figure')), /no material line/],
    ['a square line out of its part', change('info string   king-square 0 0 0 0', 'info string     square mobility a1 w 1 1'), /out of its part/],
    ['a word for a number', change('info string   outposts 0 0 0 0', 'info string   outposts 0 0 0 x'), /bad line/],
    ['an unknown line', [...lines.slice(0, -1), 'info string tempo 5', lines[lines.length - 1]], /unknown line "tempo 5"/],
    ['a step missing', lines.filter((l, i) => i < lines.indexOf('info string development -10 0 0 0') || i > lines.indexOf('info string   rooks-shut-in 0 0 0 0')), /the steps/],
  ];
  for (const [name, input, re] of cases) assert.throws(() => parseExplain(input), { message: re }, name);
});

test('explain: blends and layers for the page, whose sums are the engine\'s figures', () => {
  for (const pos of [START_E4, QUEEN_H4, PAWNS, DRAWN, QUEENS]) {
    const x = parseExplain(answer(pos));
    const d = explainData(x);
    // The blended difference of the totals is the blend before its truncation.
    assert.equal(Math.trunc(whiteView(d.total)), x.blend.value, pos);
    const steps = d.steps.reduce((n, s) => n + whiteView(s), 0);
    assert.ok(Math.abs(steps - whiteView(d.total)) < 1e-6, `${pos}: the steps' blends sum to the total's`);
    for (const phase of ['mg', 'eg']) assert.equal(whiteView(d.total, phase), x.total.w[phase] - x.total.b[phase]);
    // Each layer's squares sum, colour by colour, to the parts it draws.
    for (const [layer, parts] of Object.entries(LAYERS)) {
      for (const c of ['w', 'b']) {
        for (const phase of ['mg', 'eg', 'bl']) {
          const want = parts.reduce((n, [s, p]) => n + d.steps.find((t) => t.name === s).parts.find((t) => t.name === p)[c][phase], 0);
          const got = d.layers[layer].reduce((n, q) => n + (q[c] ? q[c][phase] : 0), 0);
          assert.ok(Math.abs(want - got) < 1e-6, `${pos} ${layer} ${c} ${phase}: ${got} for ${want}`);
        }
      }
    }
    assert.deepEqual(d.layers.hung.map((q) => [q.square, (q.w || q.b).bl]), x.hung.squares.map((q) => [q.square, q.value]));
  }
  const q = explainData(parseExplain(answer(QUEEN_H4)));
  // 10 and 5720 of 5730: the middle game's -8 on f2 counts for 0.014 centipawns.
  assert.deepEqual(q.layers['king-attack'].map((s) => [s.square, s.w.mg, Number(s.w.bl.toFixed(4)), s.b]), [['f2', -8, -0.014, null], ['h2', -8, -0.014, null]]);
  assert.deepEqual(q.weights, { mg: 10, eg: 5720, span: 5730, endgame: false });
});

test('explain: the engine\'s answers over a game\'s positions read and add up', { skip: !fs.existsSync(ENGINE) && 'no engine build' }, () => {
  const c = new Chess();
  c.loadPgn('1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. Ng5 d5 5. exd5 Nxd5 6. Nxf7 Kxf7 7. Qf3+ Ke6 8. Nc3 Nb4 9. a3 Nxc2+ 10. Kd1 Nxa1 11. Nxd5 Qh4 12. Nxc7+ Kd7 13. Qf7+ Qe7 14. Qxe7+ Bxe7 15. Nxa8 b6 16. d3 Bb7 17. Be3 Bxa8 18. Ke2 Rf8');
  const fens = [new Chess().fen(), ...c.history({ verbose: true }).map((m) => m.after)];
  const input = ['uci', 'setoption name Full UCI value true', ...fens.flatMap((f) => [`position fen ${f}`, 'explain squares', 'isready']), 'quit', ''].join('\n');
  const r = spawnSync(ENGINE, [], { input, encoding: 'utf8', timeout: 20000 });
  const out = r.stdout.split('\n');
  const answers = [];
  let cur = null;
  for (const l of out) {
    if (l === 'uciok') cur = [];
    else if (l === 'readyok') {
      answers.push(cur);
      cur = [];
    } else if (cur) cur.push(l);
  }
  assert.equal(answers.length, fens.length);
  answers.forEach((a, i) => {
    const x = parseExplain(a);
    const turn = fens[i].split(' ')[1];
    assert.equal(x.score, turn === 'w' ? x.scoreWhite : -x.scoreWhite, fens[i]);
    assert.ok(x.steps.some((s) => s.parts.some((p) => p.squares.length)), `${fens[i]}: square lines`);
  });
});
