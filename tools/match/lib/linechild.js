'use strict';
// A child process spoken to line by line. Every wait has a deadline, and a
// failure comes back as an EngineFault saying what kind it was.

const { spawnGroup, reap, onLines } = require('./proc');

const MAX_TRANSCRIPT = 4000;

class EngineFault extends Error {
  // kind: 'crash' | 'hang' | 'illegal' | 'garbled' | 'time'
  constructor(kind, detail) {
    super(detail);
    this.kind = kind;
    this.detail = detail;
  }
}

class LineChild {
  // cfg: { label, cmd, args, cwd }
  constructor(cfg) {
    this.cfg = cfg;
    this.label = cfg.label;
    this.child = null;
    this.dead = false;
    this.exitInfo = null;
    this.transcript = [];
    this.dropped = 0;
    this.waiter = null;
    this.t0 = Date.now();
  }

  log(dir, text) {
    if (this.transcript.length >= MAX_TRANSCRIPT) {
      this.transcript.shift();
      this.dropped++;
    }
    this.transcript.push(`${((Date.now() - this.t0) / 1000).toFixed(3).padStart(9)} ${dir} ${text}`);
  }

  clearTranscript() {
    this.transcript = [];
    this.dropped = 0;
  }

  transcriptText() {
    const head = this.dropped ? [`... ${this.dropped} earlier lines dropped`] : [];
    return head.concat(this.transcript).join('\n') + '\n';
  }

  deathText() {
    const e = this.exitInfo || {};
    if (e.error) return `could not run ${this.cfg.cmd}: ${e.error}`;
    if (e.signal) return `process killed by ${e.signal}`;
    return `process exited with status ${e.code}`;
  }

  spawn() {
    this.t0 = Date.now();
    this.log('*', `start ${this.cfg.cmd} ${(this.cfg.args || []).join(' ')}`.trim());
    const child = spawnGroup(this.cfg.cmd, this.cfg.args || [], { cwd: this.cfg.cwd });
    this.child = child;
    const die = () => {
      if (this.dead) return;
      this.dead = true;
      this.log('*', this.deathText());
      if (this.waiter) {
        const w = this.waiter;
        this.waiter = null;
        clearTimeout(w.timer);
        w.reject(new EngineFault('crash', `${this.deathText()} while waiting for ${w.what}`));
      }
      reap(child);
    };
    child.on('error', (err) => {
      this.exitInfo = { error: err.code || err.message };
      die();
    });
    child.on('exit', (code, signal) => {
      this.exitInfo = this.exitInfo || { code, signal };
      // Give the pipes a moment to deliver what the process wrote last
      // (a bestmove just before dying still counts); 'close' normally wins.
      setTimeout(die, 300).unref();
    });
    child.on('close', die);
    onLines(child.stdout, (line) => this.onLine(line));
    onLines(child.stderr, (line) => this.log('!', line));
  }

  onLine(line) {
    this.log('<', line);
    const w = this.waiter;
    if (w && w.pred(line)) {
      this.waiter = null;
      clearTimeout(w.timer);
      w.resolve({ line, at: process.hrtime.bigint() });
    }
  }

  send(line) {
    this.log('>', line);
    if (this.dead || !this.child) return;
    this.child.stdin.write(line + '\n');
  }

  // Resolves with { line, at } for the first line matching pred, rejects
  // with a 'hang' fault after timeoutMs or a 'crash' fault if the process dies.
  waitFor(pred, timeoutMs, what) {
    if (this.waiter) throw new Error(`${this.label}: already waiting for ${this.waiter.what}`);
    if (this.dead) return Promise.reject(new EngineFault('crash', `${this.deathText()} before ${what}`));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiter = null;
        this.log('*', `no ${what} within ${timeoutMs} ms`);
        reject(new EngineFault('hang', `no ${what} within ${timeoutMs} ms`));
      }, Math.max(0, timeoutMs));
      this.waiter = { pred, resolve, reject, timer, what };
    });
  }

  kill() {
    if (this.child) reap(this.child);
    this.dead = true;
    if (this.waiter) {
      clearTimeout(this.waiter.timer);
      this.waiter = null;
    }
  }
}

module.exports = { LineChild, EngineFault };
