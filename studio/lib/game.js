'use strict';
// The game on the board: chess.js holds the rules; this file turns validated
// settings and moves into engine command lines and reports how a game ended.

const { Chess, validateFen, DEFAULT_POSITION } = require('chess.js');
const { readGame } = require('./pgn');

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

function checkInt(name, value, [lo, hi] = LIMITS[name]) {
  if (!Number.isInteger(value) || value < lo || value > hi) {
    throw new Error(`${name} must be a whole number from ${lo} to ${hi}`);
  }
  return value;
}

// Settings from the page: which colour the user plays and how the engine
// thinks. elo, a level within the engine's UCI_Elo range (null: full
// strength), needs a clock: the engine plays at a level only in timed searches.
function checkSettings(s, eloRange = null) {
  if (typeof s !== 'object' || s === null) throw new Error('missing game settings');
  if (s.color !== 'w' && s.color !== 'b') throw new Error('colour must be w or b');
  // The user's name goes into the PGN only, as a tag value on one line.
  const name = typeof s.name === 'string' ? s.name.replace(/[\x00-\x1f\x7f]+/g, ' ').trim().slice(0, 40) : '';
  let elo = null;
  if (s.elo !== undefined && s.elo !== null) {
    if (!eloRange) throw new Error('this engine has no strength levels');
    elo = checkInt('elo', s.elo, eloRange);
  }
  if (s.mode === 'depth') {
    if (elo !== null) throw new Error('a strength level needs a time control');
    return { color: s.color, mode: 'depth', depth: checkInt('depth', s.depth), elo, name };
  }
  if (s.mode === 'clock') {
    return {
      color: s.color,
      mode: 'clock',
      minutes: checkInt('minutes', s.minutes),
      increment: checkInt('increment', s.increment),
      elo,
      name,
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

// UCI scores are from the side to move's point of view; the page shows
// White's, as boards do. mate 0: the side to move is mated, and the other won.
function whiteScore(score, turn) {
  if (!score) return null;
  const sign = turn === 'w' ? 1 : -1;
  if (score.mate === 0) return { mate: 0, winner: turn === 'w' ? 'b' : 'w' };
  if (score.mate !== undefined) return { mate: sign * score.mate };
  return { cp: sign * score.cp };
}

// A White's-view score as centipawns within +-cap; mates sit on the edge.
function scoreValue(ws, cap) {
  if (ws.mate === undefined) return Math.max(-cap, Math.min(cap, ws.cp));
  const whiteWins = ws.mate === 0 ? ws.winner === 'w' : ws.mate > 0;
  return whiteWins ? cap : -cap;
}

function scoreText(ws) {
  if (!ws) return '';
  if (ws.mate === 0) return ws.winner === 'w' ? '1-0' : '0-1';
  if (ws.mate !== undefined) return `#${ws.mate}`;
  return `${ws.cp > 0 ? '+' : ''}${(ws.cp / 100).toFixed(2)}`;
}

// A PGN tag value on one line, without the quotes and backslashes that
// chess.js cannot read back even escaped.
function tagValue(v) {
  return String(v).replace(/"/g, "'").replace(/\\/g, '/').replace(/[\r\n]+/g, ' ');
}

// The Seven Tag Roster, in the order every PGN reader expects first.
const ROSTER = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];

function today() {
  return new Date().toISOString().slice(0, 10).replace(/-/g, '.');
}

// The line on the board: a start position and the moves played from it, and
// the ply shown (the cursor). A move played from an earlier ply replaces the
// moves after it.
class Game {
  constructor(fen = DEFAULT_POSITION) {
    const c = checkFen(fen);
    if (!c.ok) throw new Error(c.error);
    this.startFen = c.fen;
    this.chess = new Chess(this.startFen); // at the end of the line
    this.uci = [];
    this.sans = [];
    this.fens = [this.startFen]; // fens[ply]: the position after ply moves
    this.cursor = 0;
    this.scores = []; // { ply, white, text }: Velmor's score of the position after its move, White's view
    this.review = null; // set by a finished review of this line
    this.headers = {}; // a loaded game's own tags, kept when it is saved
    this.loaded = null; // { result, length }: a loaded game's result, while its line is unchanged
    this.games = null; // the labels of the games of the text this one came from, and its index
    this.fromText = false; // read from a PGN: its missing tags are unknown, not the studio's
    this.players = {}; // White, Black, TimeControl of a game played here
    this.replayed = null; // { ply, chess }: the last position chessAt replayed
  }

  // Game `index` of a PGN text (several games may stand in it).
  static fromPgn(pgn, index = 0) {
    if (typeof pgn !== 'string' || pgn.length > 100000) throw new Error('PGN must be a text of at most 100000 characters');
    const read = readGame(pgn, index);
    let game;
    try {
      game = new Game(read.fen);
    } catch (err) {
      throw new Error(`the FEN tag is not a position: ${err.message.replace(/^Invalid FEN: /, '')}`);
    }
    for (const m of read.moves) game.play(m);
    game.cursor = game.length;
    for (const [k, v] of read.tags) {
      if (['FEN', 'SetUp', 'Result'].includes(k) || !/^[A-Za-z0-9_]{1,40}$/.test(k)) continue;
      game.headers[k] = String(v).slice(0, 200);
    }
    if (read.result && read.result !== '*') game.loaded = { result: read.result, length: game.length };
    game.fromText = true;
    game.games = read.games.length > 1 ? { labels: read.games, index } : null;
    return game;
  }

  get length() {
    return this.uci.length;
  }

  get turn() {
    return this.chess.turn();
  }

  // The side to move at a ply, from its FEN.
  turnAt(ply) {
    return this.fens[ply].split(' ')[1];
  }

  // chess.js at a ply, with the moves before it (repetitions count); only to
  // read. The last one replayed is kept: each state asks for it a few times.
  chessAt(ply) {
    if (ply === this.length) return this.chess;
    if (this.replayed && this.replayed.ply === ply) return this.replayed.chess;
    const c = new Chess(this.startFen);
    for (let i = 0; i < ply; i++) c.move(this.sans[i]);
    this.replayed = { ply, chess: c };
    return c;
  }

  legalMoves(ply = this.length) {
    return this.chessAt(ply).moves({ verbose: true }).map((m) => ({ from: m.from, to: m.to, promotion: m.promotion, uci: m.lan, san: m.san }));
  }

  // Plays a move at the end of the line given as coordinates if chess.js finds
  // it among the legal moves; returns the chess.js move or null.
  play(uci) {
    if (typeof uci !== 'string') return null;
    const m = this.chess.moves({ verbose: true }).find((x) => x.lan === uci);
    if (!m) return null;
    this.chess.move(m);
    this.uci.push(m.lan);
    this.sans.push(m.san);
    this.fens.push(this.chess.fen());
    this.review = null;
    this.replayed = null;
    return m;
  }

  // Plays a move at a ply, the moves after it dropped; the cursor follows.
  playAt(ply, uci) {
    const c = this.chessAt(ply);
    if (typeof uci !== 'string' || !c.moves({ verbose: true }).some((x) => x.lan === uci)) return null;
    this.truncate(ply);
    const m = this.play(uci);
    this.cursor = this.length;
    return m;
  }

  truncate(ply) {
    if (ply >= this.length) return;
    this.loaded = null;
    while (this.length > ply) {
      this.chess.undo();
      this.uci.pop();
      this.sans.pop();
      this.fens.pop();
    }
    this.scores = this.scores.filter((s) => s.ply <= ply);
    this.review = null;
    this.replayed = null;
    this.cursor = Math.min(this.cursor, ply);
  }

  // Takes back moves until `color` is to move again (at least one move).
  takeBack(color) {
    let n = 1;
    while (n < this.length && this.turnAt(this.length - n) !== color) n++;
    const before = this.length;
    this.truncate(Math.max(0, this.length - n));
    this.cursor = this.length;
    return before - this.length;
  }

  setCursor(ply) {
    if (!Number.isInteger(ply)) return false;
    this.cursor = Math.max(0, Math.min(this.length, ply));
    return true;
  }

  status(ply = this.length) {
    const c = this.chessAt(ply);
    if (c.isCheckmate()) return { over: true, result: c.turn() === 'w' ? '0-1' : '1-0', reason: 'checkmate' };
    if (c.isStalemate()) return { over: true, result: '1/2-1/2', reason: 'stalemate' };
    if (c.isThreefoldRepetition()) return { over: true, result: '1/2-1/2', reason: 'threefold repetition' };
    if (c.isDrawByFiftyMoves()) return { over: true, result: '1/2-1/2', reason: 'fifty-move rule' };
    if (c.isInsufficientMaterial()) return { over: true, result: '1/2-1/2', reason: 'insufficient material' };
    return { over: false, check: c.inCheck() };
  }

  // The result a PGN gives the line: how it ended, else a loaded game's own
  // result while its moves are those loaded, else unknown.
  result(ended = null) {
    if (ended) return ended;
    const st = this.status();
    if (st.over) return st.result;
    if (this.loaded && this.loaded.length === this.length) return this.loaded.result;
    return '*';
  }

  // The tags of the line in the order a PGN writes them: the Seven Tag Roster
  // (a loaded game's, else the studio's own), then the others, the set-up
  // position last. players: White, Black, TimeControl of a game played here.
  tags(result = this.result()) {
    const own = this.fromText ? { Event: '?', Site: '?', Date: '????.??.??', Round: '?' } : { Event: 'Velmor Studio', Site: '?', Date: today(), Round: '-' };
    const all = { ...own, White: '?', Black: '?', ...this.headers, ...this.players, Result: result };
    const out = ROSTER.map((k) => [k, all[k]]);
    for (const [k, v] of Object.entries(all)) if (!ROSTER.includes(k)) out.push([k, v]);
    if (this.startFen !== DEFAULT_POSITION) out.push(['SetUp', '1'], ['FEN', this.startFen]);
    return out.map(([k, v]) => [k, tagValue(v)]);
  }

  // The position at a ply for the engine: the start and every move (so that
  // it sees repetitions), or, past the line length, the position itself.
  positionCommand(ply = this.length) {
    const base = this.startFen === DEFAULT_POSITION ? 'position startpos' : `position fen ${this.startFen}`;
    const full = ply ? `${base} moves ${this.uci.slice(0, ply).join(' ')}` : base;
    return full.length <= MAX_LINE ? full : `position fen ${this.fens[ply]}`;
  }

  // go for fixed depth, or for the clocks (milliseconds) of both sides. A
  // standard UCI engine (Full UCI on) reads each go alone and manages the
  // increments; in its own mode Velmor reuses the last clock, so a depth
  // search still carries one, and it ignores increments (the server adds
  // them to its clocks).
  static goCommand(settings, clocks, standard = false) {
    const ms = (t) => Math.max(1, Math.min(2 ** 31 - 1, Math.trunc(t)));
    if (standard) {
      if (settings.mode === 'depth') return `go depth ${settings.depth}`;
      const inc = settings.increment * 1000;
      return `go wtime ${ms(clocks.w)} btime ${ms(clocks.b)} winc ${inc} binc ${inc}`;
    }
    if (settings.mode === 'depth') {
      return `go depth ${settings.depth} wtime ${SAFETY_CLOCK_MS} btime ${SAFETY_CLOCK_MS} movestogo 1`;
    }
    return `go wtime ${ms(clocks.w)} btime ${ms(clocks.b)} depth 50`;
  }

  // An engine variation from a ply in SAN, as far as it is legal there.
  pvSan(pv, ply = this.length) {
    const c = new Chess(this.fens[ply]);
    const out = [];
    for (const uci of pv || []) {
      const m = c.moves({ verbose: true }).find((x) => x.lan === uci);
      if (!m) break;
      c.move(m);
      out.push(m.san);
    }
    return out;
  }

  // The line as PGN. notes[i], for the i-th move, may carry a suffix mark
  // (?!, ?, ??) and a comment; a comment's braces are kept out of it.
  pgn(notes = [], ended = null) {
    const res = this.result(ended);
    const out = this.tags(res).map(([k, v]) => `[${k} "${v}"]`);
    const words = [];
    const firstBlack = this.turnAt(0) === 'b';
    const moveNumber = Number(this.startFen.split(' ')[5]);
    for (let i = 0; i < this.length; i++) {
      const black = (i % 2 === 1) !== firstBlack;
      const n = moveNumber + Math.floor((i + (firstBlack ? 1 : 0)) / 2);
      if (!black) words.push(`${n}.`);
      else if (i === 0 || (notes[i - 1] && notes[i - 1].comment)) words.push(`${n}...`);
      const note = notes[i] || {};
      words.push(this.sans[i] + (note.mark || ''));
      if (note.comment) words.push(`{${note.comment.replace(/[{}]/g, '')}}`);
    }
    words.push(res);
    const lines = [];
    let line = '';
    for (const w of words) {
      if (line && line.length + 1 + w.length > 79) {
        lines.push(line);
        line = w;
      } else {
        line = line ? `${line} ${w}` : w;
      }
    }
    lines.push(line);
    return `${out.join('\n')}\n\n${lines.join('\n')}\n`;
  }
}

module.exports = { Game, ROSTER, checkFen, checkSettings, whiteScore, scoreValue, scoreText, LIMITS, SAFETY_CLOCK_MS };
