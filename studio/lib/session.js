'use strict';
// One browser tab: its engine process, its game, and the messages between them.
// Every engine line is built here from values that were checked first.
//
// The engine does one thing at a time, in this order of claim: a review runs
// its searches one after the other; in play, Velmor's search on its turn; in
// analysis, an infinite search of the position shown, stopped (and its
// bestmove awaited) before the position changes or an overlay asks a
// diagnostic command, and started again after.

const { Engine } = require('./engine');
const { Game, checkFen, checkSettings, whiteScore, scoreValue, scoreText, SAFETY_CLOCK_MS } = require('./game');
const { judge, pgnNotes, reviewLines, readLine, mateWhy, whyLost, comparedWords, NOISE } = require('./review');
const { parseExplain, explainData } = require('./explain');
const parse = require('./parse');

const INSPECT_KINDS = ['attacks', 'hung', 'captures', 'moves', 'evasions', 'explain'];
const DEFAULT_SETTINGS = { color: 'w', mode: 'depth', depth: 6, elo: null, name: '' };
const LIMITS = { lines: [1, 5], movetime: [20, 10000] };
// Analysis lines reach the page at most this often.
const ANALYSIS_EVERY_MS = 100;
const GRAPH_CAP = 1000;

function checkInt(name, value) {
  const [lo, hi] = LIMITS[name];
  if (!Number.isInteger(value) || value < lo || value > hi) throw new Error(`${name} must be a whole number from ${lo} to ${hi}`);
  return value;
}

class Session {
  constructor(enginePath, send) {
    this.enginePath = enginePath;
    this.send = send;
    this.engine = null;
    this.game = new Game();
    this.gameId = 1;
    this.mode = 'play'; // or 'analysis': moves for both sides, Velmor replies to none
    this.settings = DEFAULT_SETTINGS;
    this.clocks = null;
    this.turnStart = Date.now();
    this.search = null; // { gen } while Velmor thinks of its move
    this.gen = 0;
    this.ended = null; // endings chess.js does not see: time, an illegal engine move
    this.lastInfo = null;
    this.flagTimer = null;
    this.analysis = { on: false, lines: 3 };
    this.analysing = null; // { ply, fen, lines: Map multipv -> line } for the running infinite search
    this.analysisTimer = null;
    this.analysisEnded = null; // the key of a position whose search ended by itself
    this.diagnosing = 0; // diagnostic jobs queued or running
    this.reviewRun = null; // { gen, done, total } while a review runs
    this.reviewGen = 0;
    this.request = 0; // the id of the last request from the page, sent back with each state and error
    this.closed = false;
  }

  async open() {
    await this.startEngine();
    // The first game, against Velmor at the default settings, now that the engine has its name.
    this.game.players = this.players();
    this.sendState();
    this.schedule();
  }

  async startEngine() {
    const engine = new Engine(this.enginePath);
    this.engine = engine;
    this.analysing = null;
    engine.on('dead', (reason) => {
      if (this.closed || engine !== this.engine) return;
      this.search = null;
      this.analysing = null;
      this.reviewRun = null;
      this.send({ type: 'engine', ok: false, message: `${reason} Start a new game to restart it.` });
      this.sendState();
    });
    try {
      await engine.start();
      // Standard UCI where the engine offers it: each go stands alone.
      await engine.configure({ 'Full UCI': true });
      this.send({ type: 'engine', ok: true, pid: engine.pid, elo: this.eloRange() });
    } catch (err) {
      this.send({ type: 'engine', ok: false, message: err.message });
    }
  }

  engineAlive() {
    return this.engine && !this.engine.dead;
  }

  standard() {
    return this.engine.has('Full UCI');
  }

  // The UCI_Elo range the engine announced, or null.
  eloRange() {
    const opt = this.engine && this.engine.options.get('UCI_Elo');
    if (!opt || !this.engine.has('UCI_LimitStrength')) return null;
    return { min: opt.min, max: opt.max, default: opt.default };
  }

  checkSettings(s) {
    const r = this.eloRange();
    return checkSettings(s, r && [r.min, r.max]);
  }

  close() {
    this.closed = true;
    this.gen++;
    this.reviewGen++;
    clearTimeout(this.flagTimer);
    clearTimeout(this.analysisTimer);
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
    if (this.clocks && this.mode === 'play' && !this.status().over && this.game.turn === userColor) {
      this.flagTimer = setTimeout(() => {
        this.chargeClock(userColor);
        this.sendState();
      }, this.clocks[userColor] + 50);
    }
  }

  // May the user move on the position shown?
  userMayMove() {
    const g = this.game;
    if (this.reviewRun || this.search || g.status(g.cursor).over) return false;
    if (this.mode === 'analysis') return true;
    return !this.ended && g.turnAt(g.cursor) === this.settings.color;
  }

  // The names and clock of a game against Velmor, for its PGN: the user's
  // name, and the engine's own with its level.
  players() {
    const st = this.settings;
    const velmor = `${(this.engine && this.engine.name) || 'Velmor'}${st.elo ? ` (level ${st.elo})` : ''}`;
    const user = st.name || '?';
    return {
      White: st.color === 'w' ? user : velmor,
      Black: st.color === 'b' ? user : velmor,
      TimeControl: st.mode === 'clock' ? `${st.minutes * 60}+${st.increment}` : '-',
    };
  }

  reviewState() {
    const r = this.game.review;
    if (this.reviewRun) return { running: true, done: this.reviewRun.done, total: this.reviewRun.total };
    if (!r) return null;
    return { running: false, movetime: r.movetime, evals: r.evals, moves: r.judged.moves, counts: r.judged.counts, acpl: r.judged.acpl, noise: NOISE };
  }

  pgn() {
    const g = this.game;
    const r = g.review;
    return g.pgn(r ? r.notes : [], this.ended ? this.ended.result : null);
  }

  sendState(lastMove = null) {
    const g = this.game;
    const status = this.status();
    const ply = g.cursor;
    this.send({
      type: 'state',
      gameId: this.gameId,
      mode: this.mode,
      fen: g.fens[ply],
      startFen: g.startFen,
      turn: g.turnAt(ply),
      ply,
      length: g.length,
      settings: this.settings,
      history: g.sans,
      uci: g.uci,
      legal: this.userMayMove() ? g.legalMoves(ply) : [],
      status,
      shownStatus: g.status(ply),
      thinking: !!this.search,
      analysis: this.analysis,
      clocks: this.clocks,
      clockRunning: this.clocks && this.mode === 'play' && !status.over ? g.turn : null,
      scores: g.scores,
      review: this.reviewState(),
      pgn: this.pgn(),
      tags: g.tags(g.result(this.ended ? this.ended.result : null)),
      games: g.games,
      request: this.request,
      lastMove: lastMove || (ply > 0 ? { from: g.uci[ply - 1].slice(0, 2), to: g.uci[ply - 1].slice(2, 4) } : null),
    });
  }

  // Decides what the engine does next; called after every change.
  schedule() {
    if (this.closed || !this.engineAlive() || this.reviewRun) return;
    const g = this.game;
    if (this.mode === 'play') {
      this.stopAnalysis();
      this.engineTurn();
      return;
    }
    const want = this.analysis.on && !g.status(g.cursor).over && this.diagnosing === 0;
    const key = `${g.cursor} ${g.fens[g.cursor]} ${this.analysis.lines}`;
    const a = this.analysing;
    if (a && (!want || a.key !== key)) {
      this.stopAnalysis();
    } else if (!a && want && this.analysisEnded !== key) {
      this.startAnalysis(key);
    }
  }

  cancelSearch() {
    this.gen++;
    if (this.search) {
      this.search = null;
      this.engine.cancel('play');
    }
  }

  // Replaces the game: restarts a dead engine, stops what the engine does,
  // starts the clocks.
  async setGame(game, settings, mode) {
    this.cancelSearch();
    this.cancelReview();
    this.stopAnalysis();
    this.game = game;
    this.gameId++;
    this.settings = settings;
    this.mode = mode;
    if (mode === 'play') game.players = this.players();
    if (mode === 'play') this.analysis = { ...this.analysis, on: false };
    this.ended = null;
    this.lastInfo = null;
    this.clocks = mode === 'play' && settings.mode === 'clock' ? { w: settings.minutes * 60000, b: settings.minutes * 60000 } : null;
    if (!this.engineAlive()) await this.startEngine();
    else this.engine.run(['ucinewgame', 'isready'], (line) => line === 'readyok').catch(() => {});
    this.startTurn();
    this.sendState();
    this.schedule();
  }

  engineTurn() {
    const g = this.game;
    const color = this.engineColor();
    if (this.mode !== 'play' || this.status().over || g.turn !== color || !this.engineAlive() || this.search) return;
    const gen = ++this.gen;
    this.search = { gen };
    this.lastInfo = null;
    const standard = this.standard();
    const level = this.settings.elo !== null && this.eloRange() !== null;
    this.engine.configure(level ? { UCI_LimitStrength: true, UCI_Elo: this.settings.elo, MultiPV: 1 } : { UCI_LimitStrength: false, MultiPV: 1 }).catch(() => {});
    const go = Game.goCommand(this.settings, this.clocks, standard);
    const budget = this.clocks ? this.clocks[color] : SAFETY_CLOCK_MS;
    const ply = g.length;
    const followed = g.cursor === ply;
    this.sendState();
    this.engine
      .run([g.positionCommand(), go], (line) => line.startsWith('bestmove'), {
        timeoutMs: budget + 30000,
        tag: 'play',
        onLine: (line) => {
          if (gen !== this.gen) return;
          const info = parse.parseInfo(line);
          if (info && (info.multipv || 1) === 1) this.onInfo(info, ply, color);
        },
      })
      .then((lines) => {
        if (gen !== this.gen || !lines) return;
        this.search = null;
        this.onBestmove(parse.parseBestmove(lines[lines.length - 1]), color, followed);
      })
      .catch(() => {
        if (gen === this.gen) this.search = null; // the 'dead' event tells the page
      });
  }

  onInfo(info, ply, color) {
    if (info.nps === undefined && info.time !== undefined && info.nodes !== undefined) {
      info.nps = Math.trunc((info.nodes * 1000) / Math.max(1, info.time));
    }
    const white = whiteScore(info.score, color);
    if (white) this.lastInfo = { ...info, white };
    this.send({
      type: 'info',
      ply,
      ...info,
      score: white || undefined,
      scoreText: scoreText(white),
      pvSan: info.pv ? this.game.pvSan(info.pv, ply) : undefined,
    });
  }

  onBestmove(best, color, followed) {
    const g = this.game;
    const m = best && best.move ? g.play(best.move) : null;
    if (!m) {
      const text = best && best.move ? best.move : '(none)';
      this.ended = { over: true, result: color === 'w' ? '0-1' : '1-0', reason: `Velmor played an illegal move: ${text}` };
      this.sendState();
      return;
    }
    if (followed) g.cursor = g.length;
    if (this.lastInfo) {
      const w = this.lastInfo.white;
      g.scores.push({ ply: g.length, white: scoreValue(w, GRAPH_CAP), text: scoreText(w) });
    }
    this.chargeClock(color);
    this.startTurn();
    this.sendState({ from: m.from, to: m.to });
  }

  // The infinite search of the position shown, its lines sent in batches.
  startAnalysis(key) {
    const g = this.game;
    const ply = g.cursor;
    const turn = g.turnAt(ply);
    const a = { key, game: g, ply, fen: g.fens[ply], multipv: this.analysis.lines, lines: new Map(), nodes: 0, nps: 0, depth: 0 };
    this.analysisEnded = null;
    this.analysing = a;
    this.engine.configure({ UCI_LimitStrength: false, MultiPV: a.multipv }).catch(() => {});
    this.engine
      .run([g.positionCommand(ply), 'go infinite'], (line) => line.startsWith('bestmove'), {
        timeoutMs: 0,
        tag: 'analysis',
        onLine: (line) => {
          const info = parse.parseInfo(line);
          if (!info || this.analysing !== a) return;
          if (info.nodes !== undefined) a.nodes = info.nodes;
          if (info.nps !== undefined) a.nps = info.nps;
          else if (info.time > 0 && info.nodes !== undefined) a.nps = Math.trunc((info.nodes * 1000) / info.time);
          if (info.score && info.pv && info.pv.length) {
            const k = info.multipv || 1;
            const white = whiteScore(info.score, turn);
            // The SAN comes at the flush: a burst of lines would each replay the variation.
            a.lines.set(k, { multipv: k, depth: info.depth, score: white, value: scoreValue(white, GRAPH_CAP), scoreText: scoreText(white), pv: info.pv });
            if (k === 1) a.depth = info.depth;
            // Lines past the number of legal moves never come: drop stale ones.
            for (const key of a.lines.keys()) if (key > a.multipv) a.lines.delete(key);
          }
          if (!this.analysisTimer) this.analysisTimer = setTimeout(() => this.flushAnalysis(), ANALYSIS_EVERY_MS);
        },
      })
      .catch(() => {})
      .finally(() => {
        if (this.analysing !== a) return;
        // A search that ended by itself (a mate found, an engine without
        // infinite search) is not started again for the same position.
        if (!a.stopping) {
          this.analysisEnded = a.key;
          clearTimeout(this.analysisTimer);
          this.flushAnalysis();
        }
        this.analysing = null;
        this.schedule();
      });
  }

  flushAnalysis() {
    this.analysisTimer = null;
    const a = this.analysing;
    if (!a || a.stopping) return;
    const lines = [...a.lines.values()].sort((x, y) => x.multipv - y.multipv);
    for (const l of lines) if (!l.pvSan) l.pvSan = a.game.pvSan(l.pv, a.ply);
    this.send({ type: 'analysis', ply: a.ply, fen: a.fen, depth: a.depth, nodes: a.nodes, nps: a.nps, lines });
  }

  stopAnalysis() {
    const a = this.analysing;
    if (!a || a.stopping) return;
    a.stopping = true;
    this.engine.cancel('analysis');
  }

  async handle(msg) {
    // Each state and error names the last request taken, so that the page
    // knows which of its requests an error answers, and that a later one went through.
    if (msg && msg.type !== 'inspect' && Number.isInteger(msg.id)) this.request = msg.id;
    switch (msg && msg.type) {
      case 'new': return this.onNew(msg);
      case 'move': return this.onMove(msg);
      case 'undo': return this.onUndo();
      case 'goto': return this.onGoto(msg);
      case 'pgn': return this.onPgn(msg);
      case 'setup': return this.onSetup(msg);
      case 'analysis': return this.onAnalysis(msg);
      case 'play': return this.onPlayFromHere(msg);
      case 'review': return this.onReview(msg);
      case 'review-cancel': return this.onReviewCancel();
      case 'inspect': return this.onInspect(msg);
      default: return this.error('request', 'unknown request');
    }
  }

  error(where, message) {
    this.send({ type: 'error', where, message, request: this.request });
  }

  // The checked value, or undefined once the page has been told what is wrong.
  checked(where, check) {
    try {
      return check();
    } catch (err) {
      this.error(where, err.message);
      return undefined;
    }
  }

  async onNew(msg) {
    const settings = this.checked('settings', () => this.checkSettings(msg.settings));
    if (!settings) return;
    let game;
    if (msg.fen !== undefined && msg.fen !== '') {
      const c = checkFen(msg.fen);
      if (!c.ok) return this.error('fen', c.error);
      game = new Game(c.fen);
    } else {
      game = new Game();
    }
    return this.setGame(game, settings, msg.analyse === true ? 'analysis' : 'play');
  }

  // A loaded game is for study: it opens in analysis, at its last move.
  // msg.game: which game of a text of several (0 the first).
  async onPgn(msg) {
    const game = this.checked('pgn', () => Game.fromPgn(msg.pgn, msg.game === undefined ? 0 : msg.game));
    if (!game) return;
    return this.setGame(game, this.settings, 'analysis');
  }

  // A position pasted as FEN, set up for analysis.
  async onSetup(msg) {
    const c = checkFen(msg.fen);
    if (!c.ok) return this.error('fen', c.error);
    return this.setGame(new Game(c.fen), this.settings, 'analysis');
  }

  // Play Velmor from the position shown: the moves after it are dropped.
  async onPlayFromHere(msg) {
    const settings = this.checked('settings', () => this.checkSettings(msg.settings));
    if (!settings) return;
    const g = this.game;
    if (g.status(g.cursor).over) return this.error('move', 'the game is over in this position');
    this.cancelReview();
    g.truncate(g.cursor);
    this.settings = settings;
    this.mode = 'play';
    // A game of the user's own now: the loaded game's tags go.
    g.headers = {};
    g.fromText = false;
    g.loaded = null;
    g.games = null;
    g.players = this.players();
    this.analysis = { ...this.analysis, on: false };
    this.ended = null;
    this.clocks = settings.mode === 'clock' ? { w: settings.minutes * 60000, b: settings.minutes * 60000 } : null;
    this.startTurn();
    this.sendState();
    this.schedule();
  }

  onMove(msg) {
    const g = this.game;
    if (!this.userMayMove()) {
      if (this.reviewRun) return this.error('move', 'a review is running');
      if (g.status(g.cursor).over) return this.error('move', 'the game is over');
      if (this.ended) return this.error('move', `the game is over: ${this.ended.reason}`);
      return this.error('move', 'it is not your move');
    }
    const userColor = g.turnAt(g.cursor);
    const atEnd = g.cursor === g.length;
    const m = g.playAt(g.cursor, msg.uci);
    if (!m) return this.error('move', `not a legal move here: ${String(msg.uci).slice(0, 10)}`);
    if (this.mode === 'play') {
      if (atEnd) this.chargeClock(userColor);
      this.startTurn();
    }
    this.sendState({ from: m.from, to: m.to });
    this.schedule();
  }

  onUndo() {
    const g = this.game;
    if (g.length === 0) return this.error('move', 'no move to take back');
    this.cancelSearch();
    this.cancelReview();
    this.ended = null;
    if (this.mode === 'play') g.takeBack(this.settings.color);
    else g.truncate(g.length - 1);
    g.cursor = g.length;
    this.startTurn();
    this.sendState();
    this.schedule();
  }

  onGoto(msg) {
    if (!this.game.setCursor(msg.ply)) return this.error('request', 'ply must be a whole number');
    this.sendState();
    this.schedule();
  }

  // Analysis on the position shown; turning it on leaves play for analysis.
  onAnalysis(msg) {
    const lines = this.checked('analysis', () => checkInt('lines', msg.lines));
    if (!lines) return;
    const on = msg.on === true;
    if (on && this.mode === 'play') {
      this.cancelSearch();
      this.mode = 'analysis';
      this.clocks = null;
      clearTimeout(this.flagTimer);
    }
    this.analysis = { on, lines };
    this.sendState();
    this.schedule();
  }

  cancelReview() {
    if (!this.reviewRun) return;
    this.reviewGen++;
    this.reviewRun = null;
    this.engine.cancel('review');
  }

  onReviewCancel() {
    this.cancelReview();
    this.sendState();
    this.schedule();
  }

  // Reviews the whole line: every position searched for movetime ms, one
  // after the other. A review leaves play for analysis.
  async onReview(msg) {
    const movetime = this.checked('review', () => checkInt('movetime', msg.movetime));
    if (!movetime) return;
    if (!this.engineAlive()) return this.error('review', 'the engine is not running');
    const g = this.game;
    if (g.length === 0) return this.error('review', 'no moves to review');
    this.cancelReview();
    this.cancelSearch();
    this.stopAnalysis();
    this.mode = 'analysis';
    this.clocks = null;
    clearTimeout(this.flagTimer);
    const gen = ++this.reviewGen;
    const run = { gen, done: 0, total: g.length + 1 };
    this.reviewRun = run;
    this.sendState();
    const evals = [];
    try {
      await this.engine.configure({ UCI_LimitStrength: false, MultiPV: 1 });
      for (let ply = 0; ply <= g.length; ply++) {
        evals.push(await this.reviewPosition(g, ply, movetime));
        if (gen !== this.reviewGen) return;
        run.done = ply + 1;
        this.send({ type: 'review', done: run.done, total: run.total });
      }
    } catch (err) {
      if (gen !== this.reviewGen) return;
      this.reviewRun = null;
      this.sendState();
      return this.error('review', err.message);
    }
    if (gen !== this.reviewGen || g !== this.game) return;
    const judged = judge(g, evals);
    for (const m of judged.moves) {
      if (!m.kind) continue;
      m.why = await this.whyLost(g, evals, m.ply - 1);
      if (gen !== this.reviewGen || g !== this.game) return;
    }
    this.reviewRun = null;
    g.review = { movetime, evals, judged, notes: pgnNotes(g, evals, judged.moves) };
    this.sendState();
    this.schedule();
  }

  // One position's score (White's view) and best move; a finished game's
  // last position needs no search.
  async reviewPosition(g, ply, movetime) {
    const st = g.status(ply);
    const turn = g.turnAt(ply);
    if (st.over) {
      const white = st.reason === 'checkmate' ? { mate: 0, winner: turn === 'w' ? 'b' : 'w' } : { cp: 0 };
      return { ply, white, text: scoreText(white), best: null };
    }
    const lines = await this.engine.run([g.positionCommand(ply), `go movetime ${movetime}`], (line) => line.startsWith('bestmove'), {
      timeoutMs: movetime + 15000,
      tag: 'review',
    });
    if (!lines) return null;
    let last = null;
    for (const line of lines) {
      const info = parse.parseInfo(line);
      if (info && info.score && (info.multipv || 1) === 1) last = info;
    }
    const best = parse.parseBestmove(lines[lines.length - 1]);
    const white = whiteScore(last ? last.score : { cp: 0 }, turn);
    return { ply, white, value: scoreValue(white, GRAPH_CAP), text: scoreText(white), best: best ? best.move : null, bestSan: best && best.move ? g.pvSan([best.move], ply)[0] || null : null, pv: last && last.pv ? last.pv : [] };
  }

  // Why the i-th move lost: a mate allowed or missed, else the terms of the
  // positions at the ends of the two lines, each explained after its own
  // position line. An engine without explain leaves the move without a why.
  async whyLost(g, evals, i) {
    const lines = reviewLines(g, evals, i);
    const mover = g.turnAt(i);
    const mate = mateWhy(mover, evals[i].white, evals[i + 1].white, lines);
    if (mate) return mate;
    const explain = async (fen) => explainData(parseExplain(await this.engine.diagnose([`position fen ${fen}`, 'explain squares'])));
    try {
      const played = await readLine(lines.played, explain);
      const better = await readLine(lines.better, explain);
      return whyLost(mover, lines, played, better);
    } catch (err) {
      return { sentence: null, compared: comparedWords(lines), unavailable: err.message };
    }
  }

  async onInspect(msg) {
    const kind = msg.kind;
    if (!INSPECT_KINDS.includes(kind)) return this.error('inspect', 'unknown overlay');
    const g = this.game;
    const ply = g.cursor;
    const fen = g.fens[ply];
    if (msg.ply !== ply) return; // the page has moved on
    if (!this.engineAlive()) return this.send({ type: 'inspect', kind, ply, unavailable: 'the engine is not running' });
    if (this.search) return this.send({ type: 'inspect', kind, ply, unavailable: 'Velmor is thinking' });
    const pos = g.positionCommand(ply);
    const chess = g.chessAt(ply);
    // An infinite search is stopped for the diagnostics and started after.
    this.diagnosing++;
    this.stopAnalysis();
    let data;
    try {
      if (kind === 'attacks') {
        data = parse.parseAttacks(await this.engine.diagnose([pos, 'attacks']));
      } else if (kind === 'hung') {
        const lines = await this.engine.diagnose([pos, 'attacks', 'hung']);
        data = hungData(chess, parse.parseAttacks(lines), parse.parseHung(lines));
      } else if (kind === 'captures') {
        data = { captures: parse.parseCaptures(await this.engine.diagnose([pos, 'captures'])) };
      } else if (kind === 'moves') {
        const legal = new Set(g.legalMoves(ply).map((m) => m.uci));
        const moves = parse.parseMoveList(await this.engine.diagnose([pos, 'moves']));
        data = { moves: moves.map((m) => ({ ...m, legal: legal.has(m.uci) })) };
      } else if (kind === 'explain') {
        data = { turn: chess.turn(), ...explainData(parseExplain(await this.engine.diagnose([pos, 'explain squares']))) };
      } else if (chess.inCheck()) {
        // The evasion generator reads the attack tables of an evaluation.
        data = { inCheck: true, moves: parse.parseMoveList(await this.engine.diagnose([pos, 'eval', 'evasions'])) };
      } else {
        data = { inCheck: false, moves: [] };
      }
    } catch (err) {
      return this.send({ type: 'inspect', kind, ply, unavailable: err.message });
    } finally {
      this.diagnosing--;
      this.schedule();
    }
    if (g !== this.game || g.cursor !== ply || g.fens[ply] !== fen) return;
    this.send({ type: 'inspect', kind, ply, fen, data });
  }
}

// hung prints one total for the side to move; the attack tables show which of
// its pieces the enemy attacks and which of those have no defender.
function hungData(chess, attacks, value) {
  const side = chess.turn() === 'w' ? 'white' : 'black';
  const enemy = side === 'white' ? 'black' : 'white';
  const pieces = [];
  for (const sq of parse.SQUARES) {
    const p = chess.get(sq);
    if (!p || p.color !== chess.turn() || p.type === 'k') continue;
    const attackers = attacks[enemy][sq] & 7;
    if (attackers === 0) continue;
    pieces.push({ square: sq, piece: p.type, attackers, defenders: attacks[side][sq] & 7 });
  }
  return { value, side, pieces };
}

module.exports = { Session, INSPECT_KINDS, hungData };
