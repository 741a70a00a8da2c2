// The second referee of make stress: chess.js replays every search the
// stress test recorded (VELMOR_STRESS_RECORD) and checks its bestmove and
// ponder move. A record is one JSON line: {fen, moves, best, ponder}; best is
// a1a1 when the position has no legal move.
//   node referee.js FILE...
'use strict';
const fs = require('fs');
const { Chess } = require('chess.js');

// Plays a move in coordinate form (e2e4, e7e8q); false when it is illegal.
function play(chess, text) {
  const move = { from: text.slice(0, 2), to: text.slice(2, 4) };
  if (text.length > 4) move.promotion = text[4];
  try {
    chess.move(move);
    return true;
  } catch (e) {
    return false;
  }
}

function check(r) {
  const chess = new Chess(r.fen);
  for (const m of r.moves) if (!play(chess, m)) return `game move ${m} is illegal`;
  if (chess.moves().length === 0) return r.best === 'a1a1' ? null : `bestmove ${r.best} with no legal move`;
  if (!play(chess, r.best)) return `bestmove ${r.best} is illegal`;
  if (r.ponder && !play(chess, r.ponder)) return `ponder move ${r.ponder} after ${r.best} is illegal`;
  return null;
}

let searches = 0;
let faults = 0;
for (const file of process.argv.slice(2)) {
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (!line) continue;
    const r = JSON.parse(line);
    searches++;
    const fault = check(r);
    if (fault) {
      faults++;
      if (faults <= 20) console.log(`referee: ${fault}: ${line}`);
    }
  }
}
console.log(`referee: chess.js checked ${searches} searches, ${faults} faults`);
process.exit(faults === 0 && searches > 0 ? 0 : 1);
