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
