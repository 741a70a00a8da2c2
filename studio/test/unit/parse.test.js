'use strict';
// The parsers against real engine output: the repository's diagnostics
// transcript and a session recorded from the engine (test/fixtures/session.log,
// "> " lines are what was sent).

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const p = require('../../lib/parse');

const transcript = fs.readFileSync(path.join(__dirname, '../../../tests/transcripts/diagnostics.out'), 'utf8').split('\n');
const session = fs.readFileSync(path.join(__dirname, '../fixtures/session.log'), 'utf8').split('\n');

// The answer lines that follow the command line "> cmd" in the session log, up
// to the next command.
function answerTo(cmd, nth = 0) {
  let i = -1;
  for (let n = 0; n <= nth; n++) i = session.indexOf(`> ${cmd}`, i + 1);
  assert.ok(i >= 0, `no "${cmd}" in the session log`);
  let j = i + 1;
  while (session[j] && session[j].startsWith('> ')) j++;
  let k = j;
  while (k < session.length && !session[k].startsWith('> ')) k++;
  return session.slice(j, k);
}

// The runs of lines matching `re` that follow each line equal to `marker`.
function blocksAfter(lines, marker, re) {
  const out = [];
  lines.forEach((l, i) => {
    if (l !== marker) return;
    let j = i + 1;
    while (j < lines.length && re.test(lines[j])) j++;
    out.push(lines.slice(i + 1, j));
  });
  return out;
}
const MOVE_LINE = /^[a-h][1-8][a-h][1-8][qrbn]? \+?$/;
const CAPTURE_LINE = /^ \S+ \(-?\d+\)$/;

test('attacks: the start position tables, square by square, both colours', () => {
  const t = p.parseAttacks(transcript);
  const cases = [
    // colour, square, byte, count, kinds
    ['white', 'f3', 0x1b, 3, ['pawn', 'minor']],
    ['white', 'd2', 0xd4, 4, ['minor', 'queen', 'king']],
    ['white', 'a1', 0x00, 0, []],
    ['white', 'b1', 0x21, 1, ['rook']],
    ['white', 'e4', 0x00, 0, []],
    ['black', 'f6', 0x1b, 3, ['pawn', 'minor']],
    ['black', 'e8', 0x41, 1, ['queen']],
    ['black', 'h7', 0x21, 1, ['rook']],
    ['black', 'c3', 0x00, 0, []],
  ];
  for (const [colour, sq, byte, count, kinds] of cases) {
    assert.equal(t[colour][sq], byte, `${colour} ${sq}`);
    const d = p.decodeAttackByte(byte);
    assert.equal(d.count, count);
    assert.deepEqual(['pawn', 'minor', 'rook', 'queen', 'king'].filter((k) => d[k]), kinds, `${colour} ${sq} kinds`);
  }
  assert.equal(Object.keys(t.white).length, 64);
});

test('attacks: a middle-game position, and broken tables are refused', () => {
  const t = p.parseAttacks(answerTo('attacks'));
  // Nf6 attacks the queen on h5; the queen reaches f7 along the diagonal.
  assert.equal(t.black.h5 & 7, 1);
  assert.ok(p.decodeAttackByte(t.black.h5).minor);
  assert.ok(p.decodeAttackByte(t.white.f7).queen);
  assert.ok(p.decodeAttackByte(t.white.f7).minor);
  const lines = answerTo('attacks');
  const cut = lines.filter((_, i) => i !== 3);
  assert.throws(() => p.parseAttacks(cut), /bad row/);
  assert.throws(() => p.parseAttacks(lines.slice(0, 10)), /missing a table/);
});

test('hung, captures, moves and evasions lists', () => {
  const hung = transcript.filter((l) => l.startsWith('hung value'));
  const captures = blocksAfter(transcript, 'generating captures ... ', CAPTURE_LINE);
  // The first `moves` of the transcript is the start position's, after its `hung`.
  const startMoves = blocksAfter(transcript, 'hung value: 0', MOVE_LINE)[0];
  const cases = [
    ['hung: transcript', hung.map((l) => p.parseHung([l])), [0, 0, 300]],
    ['hung: queen and pawn attacked by Nf6', p.parseHung(answerTo('attacks')), 1100],
    ['captures: transcript', captures.map((b) => p.parseCaptures(b).map((c) => [c.uci, c.value])), [[], [['e4d5', 3]], [['c4d3', 0]]]],
    ['captures: signs', p.parseCaptures(answerTo('attacks')).map((c) => [c.from, c.to, c.value]),
      [['c4', 'f7', 1], ['h5', 'e5', -9], ['h5', 'h7', -9], ['h5', 'f7', 1]]],
    ['moves: checks marked', p.parseMoveList(answerTo('attacks')).filter((m) => m.check).map((m) => m.uci), ['c4f7', 'h5e5', 'h5f7']],
    ['moves: all of them', p.parseMoveList(answerTo('attacks')).length, 43],
    ['moves: start position', p.parseMoveList(startMoves).length, 20],
    ['evasions: capture of the checking queen', p.parseMoveList(answerTo('evasions')).map((m) => m.uci), ['e1e2']],
    ['evasions: king steps, block and capture', p.parseMoveList(answerTo('evasions', 1)).map((m) => m.uci),
      ['e1d1', 'e1f1', 'e1d2', 'e1f2', 'g1e2', 'c4e6', 'c4e2']],
    ['promotion text', p.parseMoveList(['g7h8n ']), [{ uci: 'g7h8n', from: 'g7', to: 'h8', promotion: 'n', check: false }]],
  ];
  for (const [name, got, want] of cases) assert.deepEqual(got, want, name);
  assert.throws(() => p.parseHung(['readyok']), /no value/);
});

test('info and bestmove lines', () => {
  const infos = session.filter((l) => l.startsWith('info'));
  const cases = [
    [infos[0], { depth: 3, score: { cp: 8 }, time: 1, nodes: 352, pv: ['g8f6', 'b1c3', 'b8c6'] }],
    [session.find((l) => l.startsWith('info nodes')), { nodes: 8192, nps: 1024000 }],
    [session.find((l) => l.includes('score mate 1')), { depth: 3, score: { mate: 1 }, time: 0, nodes: 136, pv: ['d1d8'] }],
    [session.find((l) => l.includes('score mate 0')), { depth: 1, score: { mate: 0 }, time: 0, nodes: 1, pv: [] }],
    ['info depth 9 score mate -2 time 5 nodes 7 pv a1a2 ', { depth: 9, score: { mate: -2 }, time: 5, nodes: 7, pv: ['a1a2'] }],
    // Standard UCI with MultiPV: the line's rank, a bound after the score.
    ['info depth 12 seldepth 18 multipv 3 score cp -41 upperbound time 80 nodes 90210 nps 1127625 pv g8f6 b1c3',
      { depth: 12, seldepth: 18, multipv: 3, score: { cp: -41 }, time: 80, nodes: 90210, nps: 1127625, pv: ['g8f6', 'b1c3'] }],
    ['got 1 from line 1', null],
    ['readyok', null],
  ];
  for (const [line, want] of cases) assert.deepEqual(p.parseInfo(line), want, line);
  const best = [
    ['bestmove d7d5 ponder b1c3', { move: 'd7d5', ponder: 'b1c3' }],
    ['bestmove d1d8 ', { move: 'd1d8', ponder: null }],
    ['bestmove a1a1 ', { move: null, ponder: null }],
    ['bestmove 0000', { move: null, ponder: null }],
    ['info depth 1', null],
  ];
  for (const [line, want] of best) assert.deepEqual(p.parseBestmove(line), want, line);
  assert.deepEqual(session.filter((l) => l.startsWith('bestmove')).map((l) => p.parseBestmove(l).move), ['d7d5', 'd1d8', null, 'a2a1']);
});

test('option lines of the uci answer', () => {
  const cases = [
    ['option name Hash type spin default 8 min 4 max 128', ['Hash', { type: 'spin', default: 8, min: 4, max: 128 }]],
    ['option name Full UCI type check default false', ['Full UCI', { type: 'check', default: false }]],
    ['option name Move Overhead type spin default 10 min 0 max 5000', ['Move Overhead', { type: 'spin', default: 10, min: 0, max: 5000 }]],
    ['option name Clear Hash type button', ['Clear Hash', { type: 'button' }]],
    ['option name UCI_Elo type spin default 1500 min 1320 max 2850', ['UCI_Elo', { type: 'spin', default: 1500, min: 1320, max: 2850 }]],
    ['id name Velmor 0.5.1', null],
  ];
  for (const [line, want] of cases) assert.deepEqual(p.parseOption(line), want, line);
});
