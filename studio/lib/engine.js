'use strict';
// One Velmor process: started with an argument vector (never a shell), fed one
// job at a time, each job a few command lines and a test for its last answer line.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const readline = require('node:readline');
const { EventEmitter } = require('node:events');
const { parseOption } = require('./parse');

// Only printable ASCII reaches the engine, one line per write: a newline or a
// control character in a value would start a command of its own.
const SAFE_LINE = /^[\x20-\x7e]{1,4000}$/;

class Engine extends EventEmitter {
  constructor(path) {
    super();
    this.path = path;
    this.proc = null;
    this.queue = [];
    this.job = null;
    this.dead = null; // reason text once the process is gone
    this.closing = false;
    this.name = null; // from id name: "Velmor 0.5.1"
    this.options = new Map(); // announced by uci: name -> { type, default, min, max }
    this.values = new Map(); // what setoption last set
  }

  get pid() {
    return this.proc ? this.proc.pid : null;
  }

  // Starts the process and switches it to UCI mode (info lines come only then).
  async start() {
    try {
      fs.accessSync(this.path, fs.constants.X_OK);
    } catch {
      this.dead = `The engine binary ${this.path} is missing or not executable: build it with "make release".`;
      throw new Error(this.dead);
    }
    this.proc = spawn(this.path, [], { shell: false, stdio: ['pipe', 'pipe', 'ignore'] });
    this.proc.stdin.on('error', () => {}); // EPIPE after a crash shows up as 'exit'
    this.proc.on('error', (err) => this.fail(`The engine could not be started: ${err.message}`));
    this.proc.on('exit', (code, signal) => {
      const how = signal ? `signal ${signal}` : `exit code ${code}`;
      this.fail(this.closing ? 'closed' : `Velmor stopped unexpectedly (${how}).`);
    });
    readline.createInterface({ input: this.proc.stdout }).on('line', (line) => this.onLine(line));
    const lines = await this.run(['uci'], (line) => line === 'uciok', { timeoutMs: 10000 });
    for (const line of lines) {
      if (line.startsWith('id name ')) this.name = line.slice(8).trim().slice(0, 60) || null;
      const opt = parseOption(line);
      if (opt) this.options.set(...opt);
    }
  }

  has(name) {
    return this.options.has(name);
  }

  // Sets the announced options whose value differs from the last one set
  // (values: booleans, or whole numbers within the announced range), as a job
  // of its own, so that cancelling a search never drops one.
  configure(wanted) {
    const out = [];
    for (const [name, value] of Object.entries(wanted)) {
      const opt = this.options.get(name);
      if (!opt) continue;
      const ok = opt.type === 'check' ? typeof value === 'boolean'
        : opt.type === 'spin' && Number.isInteger(value) && value >= opt.min && value <= opt.max;
      if (!ok) throw new Error(`bad value for ${name}: ${value}`);
      if ((this.values.has(name) ? this.values.get(name) : opt.default) === value) continue;
      this.values.set(name, value);
      out.push(`setoption name ${name} value ${value}`);
    }
    return out.length ? this.diagnose(out) : Promise.resolve([]);
  }

  fail(reason) {
    if (this.dead) return;
    this.dead = reason;
    const pending = this.job ? [this.job, ...this.queue] : this.queue;
    this.job = null;
    this.queue = [];
    for (const j of pending) {
      clearTimeout(j.timer);
      j.reject(new Error(reason));
    }
    if (!this.closing) this.emit('dead', reason);
  }

  onLine(line) {
    const job = this.job;
    if (!job) return;
    if (job.onLine) job.onLine(line);
    job.lines.push(line);
    if (job.done(line)) {
      clearTimeout(job.timer);
      this.job = null;
      job.resolve(job.lines);
      this.pump();
    }
  }

  // Queues command lines; resolves with every line the engine printed up to and
  // including the one for which done(line) is true. timeoutMs 0: no limit (an
  // infinite search, ended by cancel). A tag names the jobs cancel() ends.
  run(commands, done, { onLine = null, timeoutMs = 10000, tag = null } = {}) {
    for (const c of commands) {
      if (!SAFE_LINE.test(c)) return Promise.reject(new Error(`refused engine line: ${JSON.stringify(c)}`));
    }
    if (this.dead) return Promise.reject(new Error(this.dead));
    return new Promise((resolve, reject) => {
      this.queue.push({ commands, done, onLine, timeoutMs, tag, resolve, reject, lines: [] });
      this.pump();
    });
  }

  // A diagnostic command's answer has no end marker: isready after it fences it.
  diagnose(commands) {
    return this.run([...commands, 'isready'], (line) => line === 'readyok').then((lines) => lines.slice(0, -1));
  }

  pump() {
    if (this.job || this.dead || this.queue.length === 0) return;
    const job = this.queue.shift();
    this.job = job;
    if (job.timeoutMs > 0) job.timer = setTimeout(() => this.timedOut(job), job.timeoutMs);
    for (const c of job.commands) this.proc.stdin.write(c + '\n');
  }

  // An engine that does not answer in time is in an unknown state: end it.
  timedOut(job) {
    this.fail(`Velmor did not answer "${job.commands[job.commands.length - 1]}" within ${job.timeoutMs} ms.`);
    this.kill();
  }

  // Ends the jobs with this tag: queued ones resolve with null unsent; the
  // running search is stopped, its bestmove settles it, and it gets a few
  // seconds for that.
  cancel(tag) {
    if (this.dead) return;
    for (const j of this.queue.filter((q) => q.tag === tag)) {
      this.queue.splice(this.queue.indexOf(j), 1);
      j.resolve(null);
    }
    const j = this.job;
    if (!j || j.tag !== tag || j.stopped) return;
    j.stopped = true;
    this.proc.stdin.write('stop\n');
    clearTimeout(j.timer);
    j.timer = setTimeout(() => this.timedOut(j), 10000);
  }

  kill() {
    if (this.proc && this.proc.exitCode === null && this.proc.signalCode === null) this.proc.kill('SIGKILL');
  }

  // quit, and a kill if the engine is still there after a moment.
  close() {
    this.closing = true;
    if (!this.proc || this.dead) return;
    this.proc.stdin.write('stop\nquit\n');
    const t = setTimeout(() => this.kill(), 1000);
    this.proc.once('exit', () => clearTimeout(t));
  }
}

module.exports = { Engine, SAFE_LINE };
