'use strict';
// Game review: from the engine's score of every position of a line, the score
// each move lost for the side that played it, the marks that follow, and the
// PGN comments other boards read ([%eval ...] and ?!, ?, ??).

const { Chess } = require('chess.js');
const { scoreValue } = require('./game');
const { whiteView } = require('./explain');

// Scores count within +-5 pawns (mates on the edge): a move that keeps a won
// position won loses nothing that matters.
const CAP = 500;
// Centipawns lost, from the mover's side, at which a move gets its mark.
const THRESHOLDS = [
  { kind: 'blunder', mark: '??', loss: 200 },
  { kind: 'mistake', mark: '?', loss: 100 },
  { kind: 'inaccuracy', mark: '?!', loss: 50 },
];
const KINDS = THRESHOLDS.map((t) => t.kind);

function markFor(loss) {
  return THRESHOLDS.find((t) => loss >= t.loss) || null;
}

// "0.35", "-1.20", "#3", "#-2": White's view, as [%eval] writes it.
function evalText(ws) {
  if (ws.mate !== undefined) return `#${ws.mate === 0 ? (ws.winner === 'w' ? '' : '-') + '0' : ws.mate}`;
  return (ws.cp / 100).toFixed(2);
}

// evals[ply], ply 0..game.length: { white, best } for the position after
// ply moves (white: White's-view score; best: the engine's move there, in
// coordinates, or null where the game is over).
function judge(game, evals) {
  const moves = [];
  const counts = { w: {}, b: {} };
  const lost = { w: [], b: [] };
  for (const side of ['w', 'b']) for (const k of KINDS) counts[side][k] = 0;
  for (let i = 0; i < game.length; i++) {
    const mover = game.turnAt(i);
    const sign = mover === 'w' ? 1 : -1;
    // The engine's own move loses nothing: the two scores differ only by
    // what one more ply of search saw.
    const played = game.uci[i];
    const best = evals[i].best;
    const loss = best === played ? 0
      : Math.max(0, sign * (scoreValue(evals[i].white, CAP) - scoreValue(evals[i + 1].white, CAP)));
    const m = markFor(loss);
    if (m) counts[mover][m.kind]++;
    lost[mover].push(loss);
    moves.push({
      ply: i + 1,
      mover,
      san: game.sans[i],
      loss,
      kind: m ? m.kind : null,
      mark: m ? m.mark : '',
      best: m ? best : null,
      bestSan: m && best ? game.pvSan([best], i)[0] || null : null,
    });
  }
  const acpl = {};
  for (const side of ['w', 'b']) {
    acpl[side] = lost[side].length ? Math.round(lost[side].reduce((a, b) => a + b, 0) / lost[side].length) : 0;
  }
  return { moves, counts, acpl };
}

// The PGN notes for each move: its mark, the score after it and, for a marked
// move, the move the engine preferred.
function pgnNotes(game, evals, moves) {
  // Only the last position can be a finished game's.
  const over = game.status().over;
  return moves.map((m, i) => {
    const after = evals[i + 1];
    const parts = [];
    if (!(over && i + 1 === game.length)) parts.push(`[%eval ${evalText(after.white)}]`);
    if (m.kind) parts.push(`${m.kind[0].toUpperCase()}${m.kind.slice(1)}.${m.bestSan ? ` ${m.bestSan} was best.` : ''}`);
    if (m.kind && m.why && m.why.sentence) parts.push(`${whyText(m.why)}.`);
    return { mark: m.mark, comment: parts.join(' ') };
  });
}

// Why a marked move lost: the terms of the evaluation that differ most
// between the line played (the move, then the review's line after it) and the
// better line (the review's line before it). The evaluation is static, so
// each line is read at its last quiet position, not simply at its end: a
// searched line often ends on a capture whose answer the search saw beyond
// the line it printed. What still hangs where the line played ends is said
// apart, from the hung value.

// A term counts from this many centipawns: two positions a few moves apart
// differ by less in piece-square and mobility all the time.
const NOISE = 30;

// The words for a step, by the part of it that moved the most.
const PHRASES = {
  'pawns/material': 'loses material',
  'pawns/piece-square': 'puts the pawns on worse squares',
  'pawns/doubled': 'doubles pawns',
  'pawns/unsupported': 'leaves pawns backward or isolated',
  'pawns/passed': 'gives up ground in passed pawns',
  'pieces/material': 'loses material',
  'pieces/piece-square': 'puts the pieces on worse squares',
  'pieces/mobility': 'leaves the pieces less mobile',
  'pieces/outposts': 'gives up an outpost',
  'pieces/rook-files': 'takes the rooks off the open files',
  'pieces/seventh-rank': 'gives up the seventh rank',
  'pieces/bishop-pair': 'gives up the bishop pair',
  'king safety/shelter': 'strips the king\'s shelter',
  'king safety/king-square': 'leaves the king open',
  'king safety/king-attack': 'leaves the king open',
  'king safety/open-files': 'leaves the king open',
  'king safety/attacker-kinds': 'leaves the king open',
  'development/undeveloped': 'falls behind in development',
  'development/centre-pawns': 'gives up the centre',
  'development/rooks-shut-in': 'shuts a rook in',
};
const PIECES = { p: 'pawn', n: 'knight', b: 'bishop', r: 'rook', q: 'queen' };

// "23...Qxd5 24.Nc3": moves from a FEN, numbered as a PGN numbers them.
function lineText(fen, sans) {
  const [, turn, , , , full] = fen.split(' ');
  let n = Number(full);
  let white = turn === 'w';
  return sans.map((san, i) => {
    const word = white ? `${n}.${san}` : i === 0 ? `${n}...${san}` : san;
    if (!white) n++;
    white = !white;
    return word;
  }).join(' ');
}

// Coordinate moves played from a FEN as far as they are legal: their SAN and
// the position after each (fens[k] after k moves). at: the number of moves
// to the position the line is read at (its end until readLine says otherwise).
function playLine(fen, ucis) {
  const c = new Chess(fen);
  const san = [];
  const fens = [fen];
  for (const u of ucis) {
    const m = c.moves({ verbose: true }).find((x) => x.lan === u);
    if (!m) break;
    c.move(m);
    san.push(m.san);
    fens.push(c.fen());
  }
  return { san, fens, at: san.length, quiet: true };
}

// "2.Ba6 Nxa6 3.Nf3 (the line goes on 3...Nb4 4.c3)": up to the position read.
function lineWords(line) {
  const read = lineText(line.fens[0], line.san.slice(0, line.at));
  const rest = line.san.slice(line.at);
  const on = rest.length ? ` (the line goes on ${lineText(line.fens[line.at], rest)})` : '';
  return `${read}${on}${line.quiet ? '' : ' (no quiet position in it)'}`;
}

// "after 2.Ba6 bxa6 against after 2.Nf3 Nc6": the positions a why compares.
function comparedWords(lines) {
  const after = (line) => (line.san.length ? `after ${lineWords(line)}` : 'the position before it');
  return `${after(lines.played)} against ${after(lines.better)}`;
}

// The two lines the i-th move is judged by, from the position before it: the
// move played followed by the review's line after it, and the review's line
// before it, which starts with the better move.
function reviewLines(game, evals, i) {
  const fen = game.fens[i];
  const after = evals[i + 1];
  const before = evals[i];
  const pv = before.pv && before.pv[0] === before.best ? before.pv : before.best ? [before.best] : [];
  return {
    played: playLine(fen, [game.uci[i], ...((after && after.pv) || [])]),
    better: playLine(fen, pv),
  };
}

// Quiet: no check, and the side to move wins nothing at once (the other
// colour's hung value is 0). x: the position's explainData.
function isQuiet(fen, x) {
  const c = new Chess(fen);
  return !c.inCheck() && x.hung[c.turn() === 'w' ? 'b' : 'w'] === 0;
}

// Reads a line from its end back to its last quiet position after the first
// move (or its end, where none is quiet); explain(fen) gives explainData.
// Returns { at, end }: the explainData there and at the line's end.
async function readLine(line, explain) {
  const end = await explain(line.fens[line.san.length]);
  for (let k = line.san.length; k >= 1; k--) {
    const x = k === line.san.length ? end : await explain(line.fens[k]);
    if (isQuiet(line.fens[k], x)) {
      line.at = k;
      return { at: x, end };
    }
  }
  line.at = line.san.length;
  line.quiet = false;
  return { at: end, end };
}

// A mate the move allowed or missed, from the review's scores (White's view)
// before and after it: no static terms to compare then.
function mateWhy(mover, before, after, lines) {
  const sign = mover === 'w' ? 1 : -1;
  const mates = (ws, who) => ws && ws.mate !== undefined && ws.mate !== 0 && Math.sign(ws.mate) === who;
  const text = (line) => lineText(line.fens[0], line.san);
  if (mates(after, -sign)) return { sentence: `allows mate in ${Math.abs(after.mate)}`, line: text(lines.played) };
  if (mates(before, sign) && !mates(after, sign)) return { sentence: `misses mate in ${Math.abs(before.mate)}`, line: text(lines.better) };
  return null;
}

function pawns(cp) {
  return `${cp > 0 ? '+' : ''}${(cp / 100).toFixed(1)}`;
}

// The mover's pieces that hang where a line ends with the other side to
// move: { value, pieces: [{ piece, square }] }.
function hanging(line, end, mover) {
  const fen = line.fens[line.san.length];
  if (fen.split(' ')[1] === mover) return { value: 0, pieces: [] };
  const c = new Chess(fen);
  const squares = end.hung.squares.filter((q) => q.colour === mover).sort((a, b) => b.value - a.value);
  return { value: end.hung[mover], pieces: squares.map((q) => ({ piece: (c.get(q.square) || { type: 'p' }).type, square: q.square })) };
}

function fallsWords(pieces) {
  const names = pieces.map((t) => `the ${PIECES[t.piece]} on ${t.square}`);
  const list = names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}` : names[0];
  return `${list} ${names.length > 1 ? 'fall' : 'falls'}`;
}

// played, better: readLine's { at, end } of the two lines. Returns
// { sentence, compared, terms }: the sentence is null where no term differs
// by NOISE or more against the mover.
function whyLost(mover, lines, played, better) {
  const sign = mover === 'w' ? 1 : -1;
  const delta = (a, b) => sign * (whiteView(a) - whiteView(b));
  const terms = played.at.steps.map((s, k) => {
    const parts = s.parts.map((p, j) => ({ key: p.key, name: p.name, value: delta(p, better.at.steps[k].parts[j]) }));
    const worst = parts.reduce((a, b) => (b.value < a.value ? b : a));
    const value = delta(s, better.at.steps[k]);
    // The part is named too where the rest of the step adds much to it.
    const detail = Math.abs(worst.value - value) >= Math.max(10, 0.2 * Math.abs(value)) ? ` (${worst.name} ${pawns(worst.value)})` : '';
    return { name: s.name, value, phrase: PHRASES[worst.key] || 'loses', figure: `${s.name} ${pawns(value)}${detail}` };
  });
  // What hangs at the end of the line played and not at the end of the better.
  const hp = hanging(lines.played, played.end, mover);
  const hb = hanging(lines.better, better.end, mover);
  const falls = hp.pieces.filter((p) => !hb.pieces.some((b) => b.square === p.square && b.piece === p.piece));
  if (falls.length) terms.push({ name: 'hung', value: hb.value - hp.value, phrase: fallsWords(falls), figure: `hung ${pawns(hb.value - hp.value)}`, aside: true });
  if (played.at.drawn && !better.at.drawn) {
    terms.push({ name: 'drawn material', value: -sign * better.at.scoreWhite, phrase: 'leaves material that is drawn', figure: 'score 0', aside: true });
  }
  // The two largest losses; two steps with the same words share them.
  const said = [];
  for (const t of terms.filter((x) => x.value <= -NOISE).sort((a, b) => a.value - b.value).slice(0, 2)) {
    const same = said.find((x) => x.phrase === t.phrase && !t.aside);
    if (same) same.figures.push(t.figure);
    else said.push({ phrase: t.phrase, aside: t.aside, figures: [t.figure] });
  }
  return {
    sentence: said.length ? said.map((x) => (x.aside ? `${x.phrase} (${x.figures[0]})` : `${x.phrase}: ${x.figures.join(', ')}`)).join('; ') : null,
    compared: comparedWords(lines),
    terms: terms.map(({ name, value }) => ({ name, value })),
  };
}

// "Loses material: pieces -3.1. Compared after 2.Ba6 bxa6 against after
// 2.Nf3 Nc6", "Allows mate in 1: 2.g4 Qh4#".
function whyText(why) {
  const s = `${why.sentence.charAt(0).toUpperCase()}${why.sentence.slice(1)}`;
  return why.line ? `${s}: ${why.line}` : `${s}. Compared ${why.compared}`;
}

module.exports = {
  judge, pgnNotes, evalText, markFor, reviewLines, comparedWords, readLine, isQuiet, mateWhy, whyLost, whyText, lineText, lineWords,
  THRESHOLDS, CAP, NOISE,
};
