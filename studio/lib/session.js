'use strict';
// One browser tab: its engine process, its game, and the messages between them.
// Every engine line is built here from values that were checked first.

const { Engine } = require('./engine');
const { Game, checkFen, checkSettings, scoreText, SAFETY_CLOCK_MS } = require('./game');
const parse = require('./parse');

const INSPECT_KINDS = ['attacks', 'hung', 'captures', 'moves', 'evasions'];
const DEFAULT_SETTINGS = { color: 'w', mode: 'depth', depth: 6 };

class Session {
  constructor(enginePath, send) {
    this.enginePath = enginePath;
    this.send = send;
    this.engine = null;
    this.game = new Game();
    this.settings = DEFAULT_SETTINGS;
    this.clocks = null;
    this.turnStart = Date.now();
    this.search = null; // { gen } while Velmor thinks
    this.gen = 0;
    this.ended = null; // endings chess.js does not see: time, an illegal engine move
    this.lastInfo = null;
    this.flagTimer = null;
    this.closed = false;
  }

  async open() {
    await this.startEngine();
    this.sendState();
    this.engineTurn();
  }

  async startEngine() {
    const engine = new Engine(this.enginePath);
    this.engine = engine;
    engine.on('dead', (reason) => {
      if (this.closed || engine !== this.engine) return;
      this.search = null;
      this.send({ type: 'engine', ok: false, message: `${reason} Start a new game to restart it.` });
      this.sendState();
    });
    try {
      await engine.start();
      this.send({ type: 'engine', ok: true, pid: engine.pid });
    } catch (err) {
      this.send({ type: 'engine', ok: false, message: err.message });
    }
  }

  engineAlive() {
    return this.engine && !this.engine.dead;
  }

  close() {
    this.closed = true;
    this.gen++;
    clearTimeout(this.flagTimer);
    if (this.engine) this.engine.close();
  }

  status() {
    return this.ended || this.game.status();
  }

  engineColor() {
    return this.settings.color === 'w' ? 'b' : 'w';
  }

  // Charges the side that just moved for its time; false when its flag fell.
  chargeClock(color) {
    if (!this.clocks) return true;
    this.clocks[color] -= Date.now() - this.turnStart;
    if (this.clocks[color] <= 0) {
      this.clocks[color] = 0;
      const loser = color === 'w' ? 'White' : 'Black';
      this.ended = { over: true, result: color === 'w' ? '0-1' : '1-0', reason: `${loser} lost on time` };
      return false;
    }
    this.clocks[color] += this.settings.increment * 1000;
    return true;
  }

  startTurn() {
    this.turnStart = Date.now();
    clearTimeout(this.flagTimer);
    const userColor = this.settings.color;
    if (this.clocks && !this.status().over && this.game.turn === userColor) {
      this.flagTimer = setTimeout(() => {
        this.chargeClock(userColor);
        this.sendState();
      }, this.clocks[userColor] + 50);
    }
  }

  sendState(lastMove = null) {
    const g = this.game;
    const status = this.status();
    const userTurn = !status.over && g.turn === this.settings.color && !this.search;
    this.send({
      type: 'state',
      fen: g.chess.fen(),
      startFen: g.startFen,
      turn: g.turn,
      ply: g.uci.length,
      settings: this.settings,
      history: g.chess.history(),
      uci: g.uci,
      legal: userTurn ? g.legalMoves() : [],
      status,
      thinking: !!this.search,
      clocks: this.clocks,
      clockRunning: this.clocks && !status.over ? g.turn : null,
      scores: g.scores,
      pgn: g.pgn({ White: this.settings.color === 'w' ? 'User' : 'Velmor', Black: this.settings.color === 'b' ? 'User' : 'Velmor' }),
      lastMove,
    });
  }

  cancelSearch() {
    this.gen++;
    if (this.search) {
      this.search = null;
      this.engine.stop();
    }
  }

  // Replaces the game: restarts a dead engine, stops a search, starts the clocks.
  async setGame(game, settings) {
    this.cancelSearch();
    this.game = game;
    this.settings = settings;
    this.ended = null;
    this.lastInfo = null;
    this.clocks = settings.mode === 'clock' ? { w: settings.minutes * 60000, b: settings.minutes * 60000 } : null;
    if (!this.engineAlive()) await this.startEngine();
    this.startTurn();
    this.sendState();
    this.engineTurn();
  }

  engineTurn() {
    const g = this.game;
    const color = this.engineColor();
    if (this.status().over || g.turn !== color || !this.engineAlive() || this.search) return;
    const gen = ++this.gen;
    this.search = { gen };
    this.lastInfo = null;
    const go = Game.goCommand(this.settings, this.clocks);
    const budget = this.clocks ? this.clocks[color] : SAFETY_CLOCK_MS;
    const ply = g.uci.length;
    this.sendState();
    this.engine
      .run([g.positionCommand(), go], (line) => line.startsWith('bestmove'), {
        timeoutMs: budget + 30000,
        onLine: (line) => {
          if (gen !== this.gen) return;
          const info = parse.parseInfo(line);
          if (info) this.onInfo(info, ply);
        },
      })
      .then((lines) => {
        if (gen !== this.gen) return;
        this.search = null;
        this.onBestmove(parse.parseBestmove(lines[lines.length - 1]), color);
      })
      .catch(() => {
        if (gen === this.gen) this.search = null; // the 'dead' event tells the page
      });
  }

  onInfo(info, ply) {
    if (info.nps === undefined && info.time !== undefined && info.nodes !== undefined) {
      info.nps = Math.trunc((info.nodes * 1000) / Math.max(1, info.time));
    }
    if (info.score) this.lastInfo = info;
    this.send({
      type: 'info',
      ply,
      ...info,
      scoreText: scoreText(info.score),
      pvSan: info.pv ? this.game.pvSan(info.pv) : undefined,
    });
  }

  onBestmove(best, color) {
    const g = this.game;
    const m = best && best.move ? g.play(best.move) : null;
    if (!m) {
      const text = best && best.move ? best.move : '(none)';
      this.ended = { over: true, result: color === 'w' ? '0-1' : '1-0', reason: `Velmor played an illegal move: ${text}` };
      this.sendState();
      return;
    }
    if (this.lastInfo) {
      const s = this.lastInfo.score;
      const cp = s.mate !== undefined ? Math.sign(s.mate || -1) * 10000 : s.cp;
      g.scores.push({ ply: g.uci.length - 1, white: color === 'w' ? cp : -cp, text: scoreText(s) });
    }
    this.chargeClock(color);
    this.startTurn();
    this.sendState({ from: m.from, to: m.to });
  }

  async handle(msg) {
    switch (msg && msg.type) {
      case 'new': return this.onNew(msg);
      case 'move': return this.onMove(msg);
      case 'undo': return this.onUndo();
      case 'pgn': return this.onPgn(msg);
      case 'inspect': return this.onInspect(msg);
      default: return this.error('request', 'unknown request');
    }
  }

  error(where, message) {
    this.send({ type: 'error', where, message });
  }

  async onNew(msg) {
    let settings;
    try {
      settings = checkSettings(msg.settings);
    } catch (err) {
      return this.error('settings', err.message);
    }
    let game;
    if (msg.fen !== undefined && msg.fen !== '') {
      const c = checkFen(msg.fen);
      if (!c.ok) return this.error('fen', c.error);
      game = new Game(c.fen);
    } else {
      game = new Game();
    }
    return this.setGame(game, settings);
  }

  async onPgn(msg) {
    let game;
    try {
      game = Game.fromPgn(msg.pgn);
    } catch (err) {
      return this.error('pgn', err.message);
    }
    return this.setGame(game, this.settings);
  }

  onMove(msg) {
    const userColor = this.settings.color;
    if (this.status().over) return this.error('move', 'the game is over');
    if (this.search || this.game.turn !== userColor) return this.error('move', 'it is not your move');
    const m = this.game.play(msg.uci);
    if (!m) return this.error('move', `not a legal move here: ${String(msg.uci).slice(0, 10)}`);
    this.chargeClock(userColor);
    this.startTurn();
    this.sendState({ from: m.from, to: m.to });
    this.engineTurn();
  }

  onUndo() {
    if (this.game.uci.length === 0) return this.error('move', 'no move to take back');
    this.cancelSearch();
    this.ended = null;
    this.game.takeBack(this.settings.color);
    this.startTurn();
    this.sendState();
    this.engineTurn();
  }

  async onInspect(msg) {
    const kind = msg.kind;
    if (!INSPECT_KINDS.includes(kind)) return this.error('inspect', 'unknown overlay');
    const g = this.game;
    const ply = g.uci.length;
    if (msg.ply !== ply) return; // the page has moved on
    if (!this.engineAlive()) return this.send({ type: 'inspect', kind, ply, unavailable: 'the engine is not running' });
    if (this.search) return this.send({ type: 'inspect', kind, ply, unavailable: 'Velmor is thinking' });
    const pos = g.positionCommand();
    const fen = g.chess.fen();
    let data;
    try {
      if (kind === 'attacks') {
        data = parse.parseAttacks(await this.engine.diagnose([pos, 'attacks']));
      } else if (kind === 'hung') {
        const lines = await this.engine.diagnose([pos, 'attacks', 'hung']);
        data = hungData(g, parse.parseAttacks(lines), parse.parseHung(lines));
      } else if (kind === 'captures') {
        data = { captures: parse.parseCaptures(await this.engine.diagnose([pos, 'captures'])) };
      } else if (kind === 'moves') {
        const legal = new Set(g.legalMoves().map((m) => m.uci));
        const moves = parse.parseMoveList(await this.engine.diagnose([pos, 'moves']));
        data = { moves: moves.map((m) => ({ ...m, legal: legal.has(m.uci) })) };
      } else if (g.chess.inCheck()) {
        // The evasion generator reads the attack tables of an evaluation.
        data = { inCheck: true, moves: parse.parseMoveList(await this.engine.diagnose([pos, 'eval', 'evasions'])) };
      } else {
        data = { inCheck: false, moves: [] };
      }
    } catch (err) {
      return this.send({ type: 'inspect', kind, ply, unavailable: err.message });
    }
    if (g !== this.game || g.uci.length !== ply) return;
    this.send({ type: 'inspect', kind, ply, fen, data });
  }
}

// hung prints one total for the side to move; the attack tables show which of
// its pieces the enemy attacks and which of those have no defender.
function hungData(game, attacks, value) {
  const side = game.turn === 'w' ? 'white' : 'black';
  const enemy = side === 'white' ? 'black' : 'white';
  const pieces = [];
  for (const sq of parse.SQUARES) {
    const p = game.chess.get(sq);
    if (!p || p.color !== game.turn || p.type === 'k') continue;
    const attackers = attacks[enemy][sq] & 7;
    if (attackers === 0) continue;
    pieces.push({ square: sq, piece: p.type, attackers, defenders: attacks[side][sq] & 7 });
  }
  return { value, side, pieces };
}

module.exports = { Session, INSPECT_KINDS, hungData };
