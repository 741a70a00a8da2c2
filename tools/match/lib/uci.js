'use strict';
// One UCI engine process as a GUI sees it. Every wait has a deadline, and a
// failure comes back as an EngineFault saying what kind it was, so that the
// game can score it as a loss for that engine.

const { LineChild, EngineFault } = require('./linechild');
const { parseOptionLine, optionProblem } = require('./options');

// An option the engine did not announce, or a value outside what it
// announced: the setup is wrong, not the engine, so no game is scored.
class OptionError extends Error {}

const MOVE_RE = /^[a-h][1-8][a-h][1-8][qrbn]?$/;

// Parses a bestmove line. Returns { move, ponder } or null when the line is
// not a well-formed answer.
function parseBestmove(line) {
  const t = line.trim().split(/\s+/);
  if (t[0] !== 'bestmove' || t.length < 2) return null;
  // The usual ways of saying "no move"; legal only when there is none.
  if ((t[1] === '0000' || t[1] === '(none)') && t.length === 2) return { move: null, raw: t[1] };
  if (!MOVE_RE.test(t[1])) return null;
  if (t.length === 2) return { move: t[1], ponder: null };
  if (t[2] === 'ponder' && t.length === 4 && MOVE_RE.test(t[3])) return { move: t[1], ponder: t[3] };
  return null;
}

const isBestmove = (l) => /^bestmove(\s|$)/.test(l.trim());

// Pulls depth/score/nodes out of an info line; null if it carries no score.
function parseInfo(line) {
  const t = line.trim().split(/\s+/);
  if (t[0] !== 'info') return null;
  const info = {};
  for (let i = 1; i < t.length; i++) {
    switch (t[i]) {
      case 'depth': info.depth = Number(t[++i]); break;
      case 'nodes': info.nodes = Number(t[++i]); break;
      case 'time': info.time = Number(t[++i]); break;
      case 'score':
        if (t[i + 1] === 'cp') info.cp = Number(t[i + 2]);
        else if (t[i + 1] === 'mate') info.mate = Number(t[i + 2]);
        i += 2;
        break;
      case 'pv': i = t.length; break;
      default: break;
    }
  }
  if (info.cp === undefined && info.mate === undefined) return null;
  return info;
}

class UciEngine extends LineChild {
  // cfg: { label, cmd, args, cwd, options: [[name, value]], softOptions, startTimeoutMs }
  constructor(cfg) {
    super(cfg);
    this.id = null;
    this.lastInfo = null;
  }

  onLine(line) {
    if (line.startsWith('info')) {
      const info = parseInfo(line);
      if (info) this.lastInfo = info;
    }
    super.onLine(line);
  }

  async start() {
    const to = this.cfg.startTimeoutMs || 10000;
    this.spawn();
    this.send('uci');
    const idLines = [];
    const offered = new Map();
    await this.waitFor((l) => {
      if (l.startsWith('id name ')) idLines.push(l.slice(8).trim());
      const decl = parseOptionLine(l);
      if (decl) offered.set(decl.name.toLowerCase(), decl);
      return l.trim() === 'uciok';
    }, to, 'uciok');
    this.id = idLines[0] || null;
    // An option sent blind would be ignored or answered with a complaint
    // that nobody reads, and the games would measure something else.
    const problems = (this.cfg.options || []).map(([name, value]) => optionProblem(offered.get(name.toLowerCase()), name, value))
      .filter(Boolean);
    if (problems.length) {
      const names = [...offered.values()].map((d) => d.name).join(', ') || 'none';
      throw new OptionError(`${this.id || this.cfg.cmd}: ${problems.join('; ')} (its options: ${names})`);
    }
    for (const [name, value] of this.cfg.options || []) {
      this.send(`setoption name ${name} value ${value}`);
    }
    // Defaults that suit us but that not every engine has.
    for (const [name, value] of this.cfg.softOptions || []) {
      if (offered.has(name.toLowerCase())) this.send(`setoption name ${name} value ${value}`);
    }
    await this.isReady(to);
  }

  async isReady(timeoutMs) {
    this.send('isready');
    await this.waitFor((l) => l.trim() === 'readyok', timeoutMs || this.cfg.startTimeoutMs || 10000, 'readyok');
  }

  async newGame() {
    this.send('ucinewgame');
    await this.isReady();
  }

  // Sends position + go and waits for bestmove. deadlineMs is how long the
  // engine may think; past it we send stop and allow graceMs more. Returns
  // { best, elapsedMs, late } where late means the answer came only after stop.
  async search(positionCmd, goCmd, deadlineMs, graceMs) {
    this.lastInfo = null;
    this.send(positionCmd);
    const start = process.hrtime.bigint();
    this.send(goCmd);
    return this.answer(start, deadlineMs, graceMs);
  }

  // A ponder search of the reply expected (goCmd is a go ponder); it answers
  // only after ponderhit or stop.
  startPonder(positionCmd, goCmd) {
    this.lastInfo = null;
    this.send(positionCmd);
    this.send(goCmd);
  }

  // The expected reply came: the clock runs from the ponderhit, as search's does from the go.
  async ponderhit(deadlineMs, graceMs) {
    const start = process.hrtime.bigint();
    this.send('ponderhit');
    return this.answer(start, deadlineMs, graceMs);
  }

  // Another reply came: stop, and drop the answer.
  async ponderMiss(timeoutMs) {
    this.send('stop');
    await this.waitFor(isBestmove, timeoutMs, 'bestmove after stopping a ponder search');
  }

  async answer(start, deadlineMs, graceMs) {
    let got;
    let late = false;
    try {
      got = await this.waitFor(isBestmove, deadlineMs, 'bestmove');
    } catch (e) {
      if (e.kind !== 'hang') throw e;
      this.send('stop');
      late = true;
      try {
        got = await this.waitFor(isBestmove, graceMs, 'bestmove after stop');
      } catch (e2) {
        if (e2.kind !== 'hang') throw e2;
        throw new EngineFault('hang', `no bestmove within ${deadlineMs} ms, nor within ${graceMs} ms after stop`);
      }
    }
    const elapsedMs = Number(got.at - start) / 1e6;
    const best = parseBestmove(got.line);
    if (!best) throw new EngineFault('garbled', `unparseable answer "${got.line.trim()}"`);
    return { best, elapsedMs, late, line: got.line.trim() };
  }

  // Asks the engine to leave, then makes sure it is gone.
  async quit(timeoutMs = 2000) {
    if (!this.child) return;
    if (!this.dead) {
      this.send('quit');
      await new Promise((resolve) => {
        if (this.dead) return resolve();
        const t = setTimeout(resolve, timeoutMs);
        this.child.once('close', () => {
          clearTimeout(t);
          resolve();
        });
      });
    }
    this.kill();
  }
}

module.exports = { UciEngine, EngineFault, OptionError, parseBestmove, parseInfo };
