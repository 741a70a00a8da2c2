'use strict';
// The game on the board: chess.js holds the rules; this file turns validated
// settings and moves into engine command lines and reports how a game ended.

const { Chess, validateFen, DEFAULT_POSITION } = require('chess.js');

const LIMITS = {
  depth: [1, 20],
  minutes: [1, 180],
  increment: [0, 60],
};
// Fixed-depth searches still need a clock (the engine reuses the last one);
// this one is only a safety net.
const SAFETY_CLOCK_MS = 600000;
// The engine reads lines of up to 4095 characters.
const MAX_LINE = 4000;

function checkInt(name, value) {
  const [lo, hi] = LIMITS[name];
  if (!Number.isInteger(value) || value < lo || value > hi) {
    throw new Error(`${name} must be a whole number from ${lo} to ${hi}`);
  }
  return value;
}

// Settings from the page: which colour the user plays and how the engine thinks.
function checkSettings(s) {
  if (typeof s !== 'object' || s === null) throw new Error('missing game settings');
  if (s.color !== 'w' && s.color !== 'b') throw new Error('colour must be w or b');
  if (s.mode === 'depth') return { color: s.color, mode: 'depth', depth: checkInt('depth', s.depth) };
  if (s.mode === 'clock') {
    return {
      color: s.color,
      mode: 'clock',
      minutes: checkInt('minutes', s.minutes),
      increment: checkInt('increment', s.increment),
    };
  }
  throw new Error('mode must be depth or clock');
}

// chess.js checks the FEN's form; the engine also needs each side's king, no
// pawn on the first or last rank, and the side that just moved out of check.
function checkFen(fen) {
  if (typeof fen !== 'string' || fen.length > 120) return { ok: false, error: 'FEN must be a text of at most 120 characters' };
  const text = fen.trim().split(/\s+/).join(' ');
  const v = validateFen(text);
  if (!v.ok) return { ok: false, error: v.error };
  const board = text.split(' ')[0];
  for (const king of ['K', 'k']) {
    const n = board.split(king).length - 1;
    if (n !== 1) return { ok: false, error: `Invalid FEN: there must be exactly one ${king === 'K' ? 'white' : 'black'} king` };
  }
  const ranks = board.split('/');
  if (/[pP]/.test(ranks[0]) || /[pP]/.test(ranks[7])) return { ok: false, error: 'Invalid FEN: a pawn stands on the first or last rank' };
  const fields = text.split(' ');
  const other = new Chess([fields[0], fields[1] === 'w' ? 'b' : 'w', fields[2], '-', fields[4], fields[5]].join(' '), { skipValidation: true });
  if (other.inCheck()) return { ok: false, error: 'Invalid FEN: the side not to move is in check' };
  const chess = new Chess(text);
  return { ok: true, fen: chess.fen() };
}

function scoreText(score) {
  if (!score) return '';
  if (score.mate !== undefined) return `#${score.mate}`;
  return (score.cp / 100).toFixed(2);
}

class Game {
  constructor(fen = DEFAULT_POSITION) {
    const c = checkFen(fen);
    if (!c.ok) throw new Error(c.error);
    this.startFen = c.fen;
    this.chess = new Chess(this.startFen);
    this.uci = [];
    this.scores = []; // { ply, white } engine scores from white's side, in centipawns
  }

  static fromPgn(pgn) {
    if (typeof pgn !== 'string' || pgn.length > 100000) throw new Error('PGN must be a text of at most 100000 characters');
    const chess = new Chess();
    try {
      chess.loadPgn(pgn);
    } catch (err) {
      throw new Error(`PGN does not parse: ${err.message}`);
    }
    const headers = chess.getHeaders();
    const game = new Game(headers.FEN || DEFAULT_POSITION);
    for (const m of chess.history({ verbose: true })) game.play(m.lan);
    return game;
  }

  get turn() {
    return this.chess.turn();
  }

  legalMoves() {
    return this.chess.moves({ verbose: true }).map((m) => ({ from: m.from, to: m.to, promotion: m.promotion, uci: m.lan, san: m.san }));
  }

  // Plays a move given as coordinates if chess.js finds it among the legal
  // moves; returns the chess.js move or null.
  play(uci) {
    if (typeof uci !== 'string') return null;
    const m = this.chess.moves({ verbose: true }).find((x) => x.lan === uci);
    if (!m) return null;
    this.chess.move(m);
    this.uci.push(m.lan);
    return m;
  }

  // Takes back moves until `color` is to move again (at least one move).
  takeBack(color) {
    let n = 0;
    while (this.uci.length > 0 && (n === 0 || this.turn !== color)) {
      this.chess.undo();
      this.uci.pop();
      n++;
    }
    this.scores = this.scores.filter((s) => s.ply < this.uci.length);
    return n;
  }

  status() {
    const c = this.chess;
    if (c.isCheckmate()) return { over: true, result: c.turn() === 'w' ? '0-1' : '1-0', reason: 'checkmate' };
    if (c.isStalemate()) return { over: true, result: '1/2-1/2', reason: 'stalemate' };
    if (c.isThreefoldRepetition()) return { over: true, result: '1/2-1/2', reason: 'threefold repetition' };
    if (c.isDrawByFiftyMoves()) return { over: true, result: '1/2-1/2', reason: 'fifty-move rule' };
    if (c.isInsufficientMaterial()) return { over: true, result: '1/2-1/2', reason: 'insufficient material' };
    return { over: false, check: c.inCheck() };
  }

  // The current position for the engine: the start and every move (so that
  // it sees repetitions), or, past the line length, the position itself.
  positionCommand() {
    const base = this.startFen === DEFAULT_POSITION ? 'position startpos' : `position fen ${this.startFen}`;
    const full = this.uci.length ? `${base} moves ${this.uci.join(' ')}` : base;
    return full.length <= MAX_LINE ? full : `position fen ${this.chess.fen()}`;
  }

  // go for fixed depth, or for the clocks (milliseconds) of both sides; the
  // engine ignores increments, the server adds them to its clocks.
  static goCommand(settings, clocks) {
    if (settings.mode === 'depth') {
      return `go depth ${settings.depth} wtime ${SAFETY_CLOCK_MS} btime ${SAFETY_CLOCK_MS} movestogo 1`;
    }
    const ms = (t) => Math.max(1, Math.min(2 ** 31 - 1, Math.trunc(t)));
    return `go wtime ${ms(clocks.w)} btime ${ms(clocks.b)} depth 50`;
  }

  // The engine's variation in SAN, as far as it is legal here.
  pvSan(pv) {
    const c = new Chess(this.chess.fen());
    const out = [];
    for (const uci of pv || []) {
      const m = c.moves({ verbose: true }).find((x) => x.lan === uci);
      if (!m) break;
      c.move(m);
      out.push(m.san);
    }
    return out;
  }

  pgn(headers = {}) {
    const c = new Chess(this.startFen);
    for (const [k, v] of Object.entries(headers)) c.setHeader(k, v);
    if (this.startFen !== DEFAULT_POSITION) {
      c.setHeader('SetUp', '1');
      c.setHeader('FEN', this.startFen);
    }
    for (const u of this.uci) c.move(c.moves({ verbose: true }).find((x) => x.lan === u));
    const st = this.status();
    if (st.over) c.setHeader('Result', st.result);
    return c.pgn();
  }
}

module.exports = { Game, checkFen, checkSettings, scoreText, LIMITS, SAFETY_CLOCK_MS };
