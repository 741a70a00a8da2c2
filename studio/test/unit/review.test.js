'use strict';
// Game review: scores turned to White's view, the score each move lost and
// its mark, and the annotated PGN as another board reads it back.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { Chess } = require('chess.js');
const { Game, whiteScore, scoreText } = require('../../lib/game');
const { judge, pgnNotes, evalText } = require('../../lib/review');

test('scores: from the side to move to White\'s view, and their texts', () => {
  const cases = [
    // engine score, side to move, White's view, panel text, [%eval] text
    [{ cp: 35 }, 'w', { cp: 35 }, '+0.35', '0.35'],
    [{ cp: 35 }, 'b', { cp: -35 }, '-0.35', '-0.35'],
    [{ cp: 0 }, 'b', { cp: -0 }, '0.00', '0.00'],
    [{ mate: 3 }, 'b', { mate: -3 }, '#-3', '#-3'],
    [{ mate: -2 }, 'b', { mate: 2 }, '#2', '#2'],
    [{ mate: 0 }, 'b', { mate: 0, winner: 'w' }, '1-0', '#0'],
    [{ mate: 0 }, 'w', { mate: 0, winner: 'b' }, '0-1', '#-0'],
  ];
  for (const [score, turn, white, text, evalT] of cases) {
    const w = whiteScore(score, turn);
    assert.deepEqual(w, white, JSON.stringify([score, turn]));
    assert.equal(scoreText(w), text);
    assert.equal(evalText(w), evalT);
  }
});

// Six plies; evals[ply] scores the position after ply moves, White's view.
const PGN = '1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4';
const ev = (cp, best = 'a1a1') => ({ white: { cp }, best });

test('marks: by the score the mover lost, within +-5 pawns; the engine\'s own move loses nothing', () => {
  const g = Game.fromPgn(PGN);
  const cases = [
    ['level', [30, 30, 30, 30, 30, 30, 30], ['', '', '', '', '', '']],
    // White's 2. Nf3 drops 0.50, 1.00, 2.00: the three thresholds.
    ['inaccuracy', [30, 30, 30, -20, -20, -20, -20], ['', '', '?!', '', '', '']],
    ['mistake', [30, 30, 30, -70, -70, -70, -70], ['', '', '?', '', '', '']],
    ['blunder', [30, 30, 30, -170, -170, -170, -170], ['', '', '??', '', '', '']],
    ['just under', [30, 30, 30, -19, -19, -19, -19], ['', '', '', '', '', '']],
    // Black's 3... Nd4 gives White 3 pawns.
    ['black blunder', [30, 30, 30, 30, 30, 30, 330], ['', '', '', '', '', '??']],
    // White's 3. Bc4: up 9 pawns to up 6 is won either way; 4.5 to -4.5 a blunder.
    ['won either way', [30, 30, 30, 900, 900, 600, 600], ['', '', '', '', '', '']],
    ['capped', [30, 30, 30, 450, 450, -450, -450], ['', '', '', '', '??', '']],
  ];
  for (const [name, cps, marks] of cases) {
    const j = judge(g, cps.map((cp) => ev(cp)));
    assert.deepEqual(j.moves.map((m) => m.mark), marks, name);
  }
  // The same drop after the engine's own move: no mark.
  const evals = [30, 30, 30, -170, -170, -170, -170].map((cp) => ev(cp));
  evals[2].best = 'g1f3';
  assert.deepEqual(judge(g, evals).moves.map((m) => m.mark), ['', '', '', '', '', '']);
});

test('review summary: counts and average loss per side, the better move in SAN', () => {
  const g = Game.fromPgn(PGN);
  const evals = [30, 30, 30, -70, -70, -20, 330].map((cp) => ev(cp));
  evals[2].best = 'd2d4';
  evals[5].best = 'f8c5';
  const j = judge(g, evals);
  assert.deepEqual(j.counts, { w: { inaccuracy: 0, mistake: 1, blunder: 0 }, b: { inaccuracy: 0, mistake: 0, blunder: 1 } });
  assert.deepEqual(j.acpl, { w: Math.round(100 / 3), b: Math.round(350 / 3) });
  const marked = j.moves.filter((m) => m.kind).map((m) => [m.ply, m.san, m.kind, m.bestSan]);
  assert.deepEqual(marked, [[3, 'Nf3', 'mistake', 'd4'], [6, 'Nd4', 'blunder', 'Bc5']]);
});

test('annotated PGN: chess.js loads it back with its [%eval] comments; marks and mate scores written', () => {
  const cases = [
    ['plain', PGN, [30, 30, 30, -70, -70, -20, 330], /3\.\.\. Nd4\?\? \{\[%eval 3\.30\] Blunder\. Bc5 was best\.\}/],
    // Fool's mate: the mated position has no [%eval]; the mate to come does.
    ['mate', '1. f3 e5 2. g4 Qh4#', [0, -50, -60, { mate: -1 }, { mate: 0, winner: 'b' }], /2\. g4\?\? \{\[%eval #-1\] Blunder\.\} 2\.\.\. Qh4# 0-1$/],
    ['from a FEN, Black first', '[FEN "4k3/8/8/8/8/8/4P3/4K3 b - - 0 7"]\n[SetUp "1"]\n\n7... Kd8 8. e4 *', [600, 600, 600], /7\.\.\. Kd8 \{\[%eval 6\.00\]\} 8\. e4 \{\[%eval 6\.00\]\} \*/],
  ];
  for (const [name, pgn, scores, re] of cases) {
    const g = Game.fromPgn(pgn);
    const evals = scores.map((s) => ({ white: typeof s === 'number' ? { cp: s } : s, best: 'f8c5' }));
    const j = judge(g, evals);
    const text = g.pgn(pgnNotes(g, evals, j.moves));
    assert.match(text.replace(/\s+/g, ' ').trim(), re, name);
    assert.ok(text.split('\n').every((l) => l.length < 80), `${name}: lines under 80 characters`);
    const back = new Chess();
    back.loadPgn(text);
    assert.deepEqual(back.history(), g.sans, name);
    const comments = back.getComments();
    const withEval = pgnNotes(g, evals, j.moves).filter((n) => n.comment.startsWith('[%eval'));
    assert.equal(comments.length, withEval.length, name);
    for (const c of comments) assert.match(c.comment, /^\[%eval (#-?\d+|-?\d+\.\d\d)\]/, name);
  }
});

// Why a move lost. An explain answer in the engine's words, every part 0 but
// those given ("step/part": [WM, WE, BM, BE]), the kings' 10000, a material
// figure and hung pieces ([square, colour, value]); read as the session reads it.
const { parseExplain, explainData } = require('../../lib/explain');
const { reviewLines, readLine, isQuiet, mateWhy, whyLost, whyText, lineText, lineWords, NOISE } = require('../../lib/review');

const PARTS = {
  pawns: ['material', 'piece-square', 'doubled', 'unsupported', 'passed'],
  pieces: ['king-value', 'material', 'piece-square', 'mobility', 'outposts', 'rook-files', 'seventh-rank', 'bishop-pair'],
  'king safety': ['shelter', 'king-square', 'king-attack', 'open-files', 'attacker-kinds'],
  development: ['undeveloped', 'centre-pawns', 'rooks-shut-in'],
};
const BASE = { 'pawns/material': [720, 800, 720, 800], 'pieces/king-value': [10000, 10000, 10000, 10000], 'pieces/material': [3430, 3430, 3430, 3430] };

function explained({ parts = {}, material = 8460, hung = [], drawn = false, turn = 'w' } = {}) {
  const all = { ...BASE, ...parts };
  const lines = [];
  const total = [0, 0, 0, 0];
  for (const [step, names] of Object.entries(PARTS)) {
    const figs = names.map((n) => all[`${step}/${n}`] || [0, 0, 0, 0]);
    const sum = [0, 1, 2, 3].map((k) => figs.reduce((a, f) => a + f[k], 0));
    sum.forEach((v, k) => { total[k] += v; });
    lines.push(`${step} ${sum.join(' ')}`, ...names.map((n, j) => `  ${n} ${figs[j].join(' ')}`));
  }
  const d1 = total[0] - total[2];
  const d2 = total[1] - total[3];
  const value = material > 2730 ? Math.trunc((d1 * (material - 2730) + d2 * (8460 - material)) / 5730) : d2;
  const white = drawn ? 0 : value;
  const hw = hung.filter((h) => h[1] === 'w').reduce((a, h) => a + h[2], 0);
  const hb = hung.filter((h) => h[1] === 'b').reduce((a, h) => a + h[2], 0);
  lines.push(`total ${total.join(' ')}`, 'king danger 0 0', `material figure ${material}`,
    material > 2730 ? `blend (mg ${d1} x ${material - 2730} + eg ${d2} x ${8460 - material}) / 5730 = ${value}` : `blend eg ${d2} = ${value}`,
    `drawn material ${drawn ? 'yes' : 'no'}`, `hung ${hw} ${hb}`, ...hung.map(([sq, c, v]) => `    square hung ${sq} ${c} ${v}`),
    `score ${turn === 'w' ? white : -white}`, `score white ${white}`);
  return explainData(parseExplain(lines));
}

// 2. Ba6 (White's) and 1... e5 (Black's) of this line, each against the
// review's better line; the lines end where the review's lines end.
const LINE = Game.fromPgn('1. e4 e5 2. Ba6');
function linesFor(mover, { playedPv, betterPv }) {
  const evals = mover === 'w'
    ? [{}, {}, { best: betterPv[0], pv: betterPv }, { pv: playedPv }]
    : [{}, { best: betterPv[0], pv: betterPv }, { pv: playedPv }, {}];
  return reviewLines(LINE, evals, mover === 'w' ? 2 : 1);
}
const WHITE = { playedPv: ['b7a6'], betterPv: ['g1f3', 'b8c6'] };
const BLACK = { playedPv: ['g1f3'], betterPv: ['c7c5', 'g1f3'] };

test('why a move lost: the terms that differ most between the ends of the two lines, beyond noise', () => {
  const even = explained();
  const cases = [
    // name, mover and lines, the line played's end, the better line's, the sentence
    ['material', ['w', WHITE], { parts: { 'pieces/material': [3100, 3100, 3430, 3430] } }, {}, 'loses material: pieces -3.3'],
    ['the king open', ['w', WHITE], { parts: { 'king safety/king-attack': [-90, 0, 0, 0] } }, {}, 'leaves the king open: king safety -0.9'],
    ['within noise', ['w', WHITE], { parts: { 'pieces/mobility': [NOISE - 31, NOISE - 31, 0, 0] } }, {}, null],
    ['from the threshold on', ['w', WHITE], { parts: { 'pieces/mobility': [-NOISE, -NOISE, 0, 0] } }, {}, 'leaves the pieces less mobile: pieces -0.3'],
    ['a gain is no reason', ['w', WHITE], { parts: { 'king safety/shelter': [-50, 0, 0, 0] } }, { parts: { 'pieces/material': [3100, 3100, 3430, 3430] } }, 'strips the king\'s shelter: king safety -0.5'],
    ['the two largest, largest first', ['w', WHITE],
      { parts: { 'pieces/material': [3100, 3100, 3430, 3430], 'king safety/king-attack': [-90, 0, 0, 0], 'development/undeveloped': [-60, 0, 0, 0] } }, {},
      'loses material: pieces -3.3; leaves the king open: king safety -0.9'],
    ['two steps, the same words', ['w', WHITE], { parts: { 'pieces/material': [3100, 3100, 3430, 3430], 'pawns/material': [630, 700, 720, 800] } }, {},
      'loses material: pieces -3.3, pawns -0.9'],
    ['the part named where the step is more', ['w', WHITE], { parts: { 'pieces/mobility': [-60, -60, 0, 0], 'pieces/piece-square': [-40, -40, 0, 0] } }, {},
      'leaves the pieces less mobile: pieces -1.0 (mobility -0.6)'],
    ['Black\'s loss', ['b', BLACK], { parts: { 'pieces/material': [3430, 3430, 3100, 3100] } }, {}, 'loses material: pieces -3.3'],
    ['White\'s loss is Black\'s gain', ['b', BLACK], { parts: { 'pieces/material': [3100, 3100, 3430, 3430] } }, {}, null],
    // At most 2730 of material only the end game counts: the mobility's -1.00 in the middle game is nothing.
    ['the end game alone', ['w', WHITE], { material: 2000, parts: { 'pawns/passed': [0, -60, 0, 0], 'pieces/mobility': [-100, 0, 0, 0] } }, { material: 2000 },
      'gives up ground in passed pawns: pawns -0.6'],
    ['halfway: half the middle game', ['w', WHITE], { material: 5595, parts: { 'king safety/king-attack': [-100, 0, 0, 0] } }, { material: 5595 }, 'leaves the king open: king safety -0.5'],
    ['drawn material', ['w', WHITE], { drawn: true }, { parts: { 'pieces/material': [3430, 3430, 3100, 3100] } },
      'loses material: pieces -3.3; leaves material that is drawn (score 0)'],
  ];
  for (const [name, [mover, lines], played, better, sentence] of cases) {
    const p = explained(played);
    const b = better.parts || better.material || better.drawn ? explained(better) : even;
    const why = whyLost(mover, linesFor(mover, lines), { at: p, end: p }, { at: b, end: b });
    assert.equal(why.sentence, sentence, name);
  }
  const why = whyLost('w', linesFor('w', WHITE), { at: even, end: even }, { at: even, end: even });
  assert.equal(why.compared, 'after 2.Ba6 bxa6 against after 2.Nf3 Nc6');
  assert.equal(whyLost('b', linesFor('b', BLACK), { at: even, end: even }, { at: even, end: even }).compared, 'after 1...e5 2.Nf3 against after 1...c5 2.Nf3');
});

test('why a move lost: what hangs where the line played ends, with the other side to move', () => {
  const even = explained();
  const cases = [
    // name, the line played after 2. Ba6, the better line, hung at the end of each, the sentence
    ['the bishop falls', [], ['g1f3', 'b8c6'], [['a6', 'w', 300]], [], 'the bishop on a6 falls (hung -3.0)'],
    ['two pieces', [], ['g1f3', 'b8c6'], [['a6', 'w', 300], ['e4', 'w', 100]], [], 'the bishop on a6 and the pawn on e4 fall (hung -4.0)'],
    // White to move at the end of the line played: its pieces may still go.
    ['White to move', ['b7a6'], ['g1f3', 'b8c6'], [['e4', 'w', 100]], [], null],
    ['hanging in both lines', [], ['g1f3'], [['e4', 'w', 100]], [['e4', 'w', 100]], null],
  ];
  for (const [name, playedPv, betterPv, hp, hb, sentence] of cases) {
    const lines = linesFor('w', { playedPv, betterPv });
    const p = explained({ hung: hp, turn: 'b' });
    const b = explained({ hung: hb });
    assert.equal(whyLost('w', lines, { at: even, end: p }, { at: even, end: b }).sentence, sentence, name);
  }
});

test('why a move lost: a mate allowed or missed needs no terms', () => {
  const lines = linesFor('w', WHITE);
  const cases = [
    [{ cp: 30 }, { mate: -2 }, { sentence: 'allows mate in 2', line: '2.Ba6 bxa6' }],
    [{ mate: 3 }, { cp: 200 }, { sentence: 'misses mate in 3', line: '2.Nf3 Nc6' }],
    // A slower mate, a mate on the board, no mate: no word of mates.
    [{ mate: 2 }, { mate: 4 }, null],
    [{ cp: 30 }, { mate: 0, winner: 'w' }, null],
    [{ cp: 30 }, { cp: -300 }, null],
  ];
  for (const [before, after, want] of cases) assert.deepEqual(mateWhy('w', before, after, lines), want, JSON.stringify([before, after]));
  assert.equal(mateWhy('b', { cp: 30 }, { mate: 1 }, linesFor('b', BLACK)).sentence, 'allows mate in 1');
  assert.equal(whyText({ sentence: 'allows mate in 2', line: '2.Ba6 bxa6' }), 'Allows mate in 2: 2.Ba6 bxa6');
  assert.equal(whyText({ sentence: 'loses material: pieces -3.3', compared: 'after 2.Ba6 bxa6 against after 2.Nf3 Nc6' }),
    'Loses material: pieces -3.3. Compared after 2.Ba6 bxa6 against after 2.Nf3 Nc6');
});

test('lines: numbered as PGN numbers them, read at their last quiet position', async () => {
  const texts = [
    ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', ['e4', 'e5', 'Nf3'], '1.e4 e5 2.Nf3'],
    ['4k3/8/8/8/8/8/4P3/4K3 b - - 0 23', ['Kd7', 'e4', 'Kd6'], '23...Kd7 24.e4 Kd6'],
    ['4k3/8/8/8/8/8/4P3/4K3 b - - 0 23', [], ''],
  ];
  for (const [fen, sans, want] of texts) assert.equal(lineText(fen, sans), want);
  // 2. exd5 Qxd5 3. Nc3: the pawn hangs after 2. exd5, the queen after 3. Nc3 (Black to move).
  const g = Game.fromPgn('1. e4 d5 2. exd5');
  const fens = ['1. e4 d5 2. exd5', '1. e4 d5 2. exd5 Qxd5', '1. e4 d5 2. exd5 Qxd5 3. Nc3'].map((p) => Game.fromPgn(p).fens.at(-1));
  const cases = [
    // hung at each of the three, [White's, Black's]; where the line is read; its words
    ['the end is quiet', [[100, 0], [0, 0], [0, 900]], 3, '2.exd5 Qxd5 3.Nc3'],
    ['back to the quiet one', [[100, 0], [0, 0], [100, 900]], 2, '2.exd5 Qxd5 (the line goes on 3.Nc3)'],
    ['none is quiet', [[100, 0], [0, 300], [100, 0]], 3, '2.exd5 Qxd5 3.Nc3 (no quiet position in it)'],
  ];
  for (const [name, hung, at, words] of cases) {
    const lines = reviewLines(g, [{}, {}, { best: 'e4d5', pv: ['e4d5'] }, { pv: ['d8d5', 'b1c3'] }], 2);
    const explain = async (fen) => {
      const [w, b] = hung[fens.indexOf(fen)];
      return explained({ hung: [...(w ? [['e2', 'w', w]] : []), ...(b ? [['e7', 'b', b]] : [])] });
    };
    const read = await readLine(lines.played, explain);
    assert.equal(lines.played.at, at, name);
    assert.deepEqual([read.at.hung.w, read.at.hung.b], hung[at - 1], `${name}: the answer where it is read`);
    assert.deepEqual([read.end.hung.w, read.end.hung.b], hung[2], `${name}: the end's own answer`);
    assert.equal(lineWords(lines.played), words, name);
  }
  const quiet = [
    ['rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2', [100, 0], false],
    ['rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2', [0, 100], true],
    // In check: never quiet.
    ['rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3', [0, 0], false],
  ];
  for (const [fen, [w, b], want] of quiet) {
    assert.equal(isQuiet(fen, explained({ hung: [...(w ? [['d5', 'w', w]] : []), ...(b ? [['e7', 'b', b]] : [])] })), want, fen);
  }
});

test('annotated PGN: a marked move\'s why in its comment, read back', () => {
  const g = Game.fromPgn(PGN);
  const evals = [30, 30, 30, -170, -170, -170, -170].map((cp) => ev(cp));
  const j = judge(g, evals);
  j.moves[2].why = { sentence: 'loses material: pieces -3.3', compared: 'after 2.Nf3 Nxe4 against after 2.d4 exd4' };
  const text = g.pgn(pgnNotes(g, evals, j.moves));
  const back = new Chess();
  back.loadPgn(text);
  const c = back.getComments().find((x) => x.comment.includes('Blunder'));
  assert.equal(c.comment, '[%eval -1.70] Blunder. Loses material: pieces -3.3. Compared after 2.Nf3 Nxe4 against after 2.d4 exd4.');
});
