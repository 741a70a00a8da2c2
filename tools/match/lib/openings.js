'use strict';
// Loads the opening lines and checks each one is legal before any game uses it.

const fs = require('node:fs');
const { Chess } = require('chess.js');

// Returns [{ name, san: [...], uci: [...] }]; throws naming the bad line.
function loadOpenings(file) {
  const out = [];
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  lines.forEach((raw, i) => {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) return;
    const m = /^([^:]+):(.*)$/.exec(line);
    if (!m) throw new Error(`${file}:${i + 1}: expected "name: moves"`);
    const name = m[1].trim();
    const san = m[2].trim().split(/\s+/).filter(Boolean);
    const chess = new Chess();
    const uci = [];
    for (const mv of san) {
      let r;
      try {
        r = chess.move(mv);
      } catch {
        throw new Error(`${file}:${i + 1}: "${mv}" is not legal in ${name} after ${uci.join(' ') || 'the start'}`);
      }
      uci.push(r.lan);
    }
    if (chess.isGameOver()) throw new Error(`${file}:${i + 1}: ${name} ends the game`);
    out.push({ name, san, uci });
  });
  if (!out.length) throw new Error(`${file}: no openings`);
  return out;
}

module.exports = { loadOpenings };
