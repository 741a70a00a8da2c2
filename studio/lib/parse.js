'use strict';
// Parsers for the engine's console and UCI output. Each takes the lines of one
// command's answer (or one line) and returns plain data for the page.

const FILES = 'abcdefgh';
const MOVE_RE = /^([a-h][1-8])([a-h][1-8])([qrbn]?)$/;

// Square names in a1, b1, ... h8 order.
const SQUARES = [];
for (let rank = 1; rank <= 8; rank++) {
  for (const f of FILES) SQUARES.push(f + rank);
}

function splitMove(text) {
  const m = MOVE_RE.exec(text);
  if (!m) return null;
  return { uci: text, from: m[1], to: m[2], promotion: m[3] || undefined };
}

// One attack byte: bits 0-2 count the attackers, bits 3-7 say which kinds.
function decodeAttackByte(byte) {
  return {
    count: byte & 7,
    pawn: (byte & 0x08) !== 0,
    minor: (byte & 0x10) !== 0,
    rook: (byte & 0x20) !== 0,
    queen: (byte & 0x40) !== 0,
    king: (byte & 0x80) !== 0,
  };
}

// "white attacks" / "black attacks", each followed by eight rows of eight hex
// bytes, rank 8 first. Returns { white: {sq: byte}, black: {sq: byte} }.
function parseAttacks(lines) {
  const out = {};
  for (let i = 0; i < lines.length; i++) {
    const head = /^(white|black) attacks$/.exec(lines[i].trim());
    if (!head) continue;
    const table = {};
    for (let r = 0; r < 8; r++) {
      const row = (lines[i + 1 + r] || '').trim().split(/\s+/);
      if (row.length !== 8 || !row.every((h) => /^[0-9a-f]{2}$/.test(h))) {
        throw new Error(`attacks: bad row ${r + 1} of ${head[1]}: "${lines[i + 1 + r]}"`);
      }
      row.forEach((h, f) => { table[FILES[f] + (8 - r)] = parseInt(h, 16); });
    }
    out[head[1]] = table;
    i += 8;
  }
  if (!out.white || !out.black) throw new Error('attacks: missing a table');
  return out;
}

function parseHung(lines) {
  for (const line of lines) {
    const m = /^hung value: (-?\d+)$/.exec(line.trim());
    if (m) return parseInt(m[1], 10);
  }
  throw new Error('hung: no value line');
}

// " e4d5 (3)" lines after "generating captures ... ".
function parseCaptures(lines) {
  const out = [];
  for (const line of lines) {
    const m = /^\s*(\S+) \((-?\d+)\)$/.exec(line);
    if (!m) continue;
    const mv = splitMove(m[1]);
    if (mv) out.push({ ...mv, value: parseInt(m[2], 10) });
  }
  return out;
}

// "e2e4 " or "c4d5 +" lines, from `moves` and `evasions`.
function parseMoveList(lines) {
  const out = [];
  for (const line of lines) {
    const m = /^([a-h][1-8][a-h][1-8][qrbn]?) (\+?)$/.exec(line.trimStart());
    if (!m) continue;
    out.push({ ...splitMove(m[1]), check: m[2] === '+' });
  }
  return out;
}

// "info depth D [multipv K] score cp S|mate M time T nodes N pv m1 m2 ..." and
// "info nodes N nps R". Returns null for any other line. A line without
// multipv is the best line (MultiPV 1 prints none).
function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info') return null;
  const info = {};
  for (let i = 1; i < words.length; i++) {
    const w = words[i];
    if (w === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
    if (w === 'score') {
      const kind = words[i + 1];
      const value = parseInt(words[i + 2], 10);
      if ((kind === 'cp' || kind === 'mate') && Number.isInteger(value)) info.score = { [kind]: value };
      i += 2;
      continue;
    }
    if (['depth', 'seldepth', 'multipv', 'time', 'nodes', 'nps'].includes(w)) {
      const value = parseInt(words[i + 1], 10);
      if (Number.isInteger(value)) info[w] = value;
      i += 1;
    }
  }
  return info;
}

// "bestmove e2e4 ponder e7e5", "bestmove e2e4 ", and for no move "bestmove
// 0000" (standard) or "bestmove a1a1" (the engine's own mode).
function parseBestmove(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'bestmove') return null;
  const move = words[1] && words[1] !== 'a1a1' && words[1] !== '0000' ? words[1] : null;
  const ponder = words[2] === 'ponder' && words[3] ? words[3] : null;
  return { move, ponder };
}

// "option name Move Overhead type spin default 10 min 0 max 5000": names may
// have spaces; returns [name, { type, default, min, max }] or null.
function parseOption(line) {
  const m = /^option name (.+?) type (check|spin|combo|button|string)(.*)$/.exec(line.trim());
  if (!m) return null;
  const opt = { type: m[2] };
  const rest = m[3].trim().split(/\s+/);
  for (let i = 0; i + 1 < rest.length; i += 2) {
    if (!['default', 'min', 'max'].includes(rest[i])) break;
    const v = rest[i + 1];
    opt[rest[i]] = m[2] === 'check' ? v === 'true' : /^-?\d+$/.test(v) ? parseInt(v, 10) : v;
  }
  return [m[1], opt];
}

module.exports = {
  parseOption,
  SQUARES,
  decodeAttackByte,
  parseAttacks,
  parseHung,
  parseCaptures,
  parseMoveList,
  parseInfo,
  parseBestmove,
  splitMove,
};
