'use strict';
// Game review: from the engine's score of every position of a line, the score
// each move lost for the side that played it, the marks that follow, and the
// PGN comments other boards read ([%eval ...] and ?!, ?, ??).

const { scoreValue } = require('./game');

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
    return { mark: m.mark, comment: parts.join(' ') };
  });
}

module.exports = { judge, pgnNotes, evalText, markFor, THRESHOLDS, CAP };
