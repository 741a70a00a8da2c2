#!/usr/bin/env node
'use strict';
// Does every strength level mate a lone king? Velmor at each UCI_Elo level
// takes the side with the rook or the queen in each position of mates.txt,
// Stockfish at full strength defends, both on the same clock; a game that is
// not mate by the attacker's 50th move (the fifty-move rule ends it there)
// counts as a miss. See README.md.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Chess } = require('chess.js');
const { UciEngine, EngineFault, OptionError } = require('./lib/uci');
const { playGame } = require('./lib/game');
const { toPgn, pgnDate } = require('./lib/pgn');
const { parseTc, tcTag } = require('./lib/plan');
const { mergeOptions, limitOptions } = require('./lib/options');

const HERE = __dirname;
const REPO = path.resolve(HERE, '..', '..');

const USAGE = `usage: node level_mate.js [options]
  --engine PATH        the attacker (default build/release/velmor; relative to the repo root)
  --defender PATH      the lone king's side, at full strength (default /usr/games/stockfish)
  --levels LIST        the attacker's UCI_Elo levels (default 800,900,...,1800)
  --positions FILE     "name: FEN" lines, the side to move attacking (default tools/match/mates.txt)
  --only LIST          only these positions, by number in the file (1,2,5)
  --repeat N           games per level and position (default 1)
  --tc BASE+INC        both clocks, in seconds (default 5+0.1)
  --concurrency N      games at once (default 2)
  --no-full-uci        leave the attacker's "Full UCI" off (also for an engine without it)
  --option NAME=VALUE  setoption for the attacker (repeatable)
  --out DIR            PGN, report and fault logs (default tools/match/out)
  --quiet              no line per game
`;

function fail(msg) {
  process.stderr.write(`level_mate: ${msg}\n`);
  process.exit(2);
}

function parseArgs(argv) {
  const o = {
    engine: 'build/release/velmor', defender: '/usr/games/stockfish', levels: null, positions: path.join(HERE, 'mates.txt'),
    only: null, repeat: 1, tc: '5+0.1', concurrency: 2, fullUci: true, options: [], out: path.join(HERE, 'out'), quiet: false,
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) fail(`${a} needs a value`);
      return argv[++i];
    };
    const count = () => {
      const s = next();
      if (!/^[1-9]\d*$/.test(s)) fail(`${a} wants a whole number from 1, not "${s}"`);
      return Number(s);
    };
    const list = () => {
      const s = next();
      if (!/^\d+(,\d+)*$/.test(s)) fail(`${a} wants numbers separated by commas, not "${s}"`);
      return s.split(',').map(Number);
    };
    if (a === '--help' || a === '-h') {
      process.stdout.write(USAGE);
      process.exit(0);
    } else if (a === '--engine') o.engine = next();
    else if (a === '--defender') o.defender = next();
    else if (a === '--levels') o.levels = list();
    else if (a === '--positions') o.positions = path.resolve(REPO, next());
    else if (a === '--only') o.only = list();
    else if (a === '--repeat') o.repeat = count();
    else if (a === '--tc') o.tc = next();
    else if (a === '--concurrency') o.concurrency = count();
    else if (a === '--no-full-uci') o.fullUci = false;
    else if (a === '--option') {
      const s = next();
      const k = s.indexOf('=');
      if (k <= 0) fail(`--option wants NAME=VALUE, not "${s}"`);
      o.options.push([s.slice(0, k), s.slice(k + 1)]);
    } else if (a === '--out') o.out = next();
    else if (a === '--quiet') o.quiet = true;
    else fail(`unknown option ${a}\n${USAGE}`);
  }
  return o;
}

function resolveExe(p) {
  const f = p.includes('/') ? path.resolve(REPO, p) : path.join('/usr/games', p);
  try {
    fs.accessSync(f, fs.constants.X_OK);
  } catch {
    fail(`${f} is missing or not executable`);
  }
  return f;
}

// The positions, each checked: legal, and the side to move alone has more than its king.
function loadPositions(file) {
  const out = [];
  fs.readFileSync(file, 'utf8').split('\n').forEach((raw, i) => {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) return;
    const m = /^([^:]+):\s*(.+)$/.exec(line);
    if (!m) fail(`${file}:${i + 1}: expected "name: FEN"`);
    let chess;
    try {
      chess = new Chess(m[2]);
    } catch (e) {
      fail(`${file}:${i + 1}: ${e.message}`);
    }
    const mover = chess.turn();
    const pieces = chess.board().flat().filter(Boolean);
    if (!pieces.some((p) => p.color === mover && p.type !== 'k') || pieces.some((p) => p.color !== mover && p.type !== 'k')) {
      fail(`${file}:${i + 1}: the side to move must have more than a king, the other a king alone`);
    }
    if (chess.isGameOver()) fail(`${file}:${i + 1}: the game is already over`);
    out.push({ name: m[1].trim(), fen: m[2].trim(), attacker: mover });
  });
  if (!out.length) fail(`${file}: no positions`);
  return out;
}

function stamp(d = new Date()) {
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${p(d.getMonth() + 1)}${p(d.getDate())}-${p(d.getHours())}${p(d.getMinutes())}${p(d.getSeconds())}`;
}

// What a game came to, in a table cell: the attacker's moves to mate, or why not.
function cell(g) {
  if (g.mated) return String(g.moves);
  if (g.fault) return `x (${g.fault.kind} by ${g.fault.who})`;
  const why = { 'fifty-move rule': '50 moves', 'threefold repetition': 'repetition', stalemate: 'stalemate',
    'insufficient material': 'piece lost' }[g.why] || g.why;
  return `x (${why})`;
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const engine = resolveExe(o.engine);
  const defender = resolveExe(o.defender);
  const tc = parseTc(o.tc);
  if (!tc || tc.movestogo) fail(`--tc wants BASE+INC in seconds, not "${o.tc}"`);
  const levels = o.levels || [800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800];
  let positions = loadPositions(o.positions);
  if (o.only) {
    if (o.only.some((k) => k < 1 || k > positions.length)) fail(`--only: positions are numbered 1 to ${positions.length}`);
    positions = o.only.map((k) => positions[k - 1]);
  }

  const jobs = [];
  for (const level of levels) for (const pos of positions) for (let r = 0; r < o.repeat; r++) jobs.push({ level, pos, r });
  const outDir = path.resolve(REPO, o.out);
  fs.mkdirSync(outDir, { recursive: true });
  const stem = path.join(outDir, `level-mate-${stamp()}`);
  fs.writeFileSync(`${stem}.pgn`, '');
  process.stdout.write(`level_mate: ${jobs.length} games, ${engine} at ${levels.join(', ')} against ${defender} at full strength, ` +
    `${tcTag(tc)}, ${o.concurrency} at a time; PGN -> ${stem}.pgn\n`);

  // Stockfish's default 10 ms of overhead on a busy machine costs it games
  // on time that would say nothing about the attacker.
  const defCfg = { label: 'B', cmd: defender, cwd: path.dirname(defender), options: [], softOptions: [['Move Overhead', '100']],
    startTimeoutMs: 10000 };
  const attackerOptions = (level) => mergeOptions(o.fullUci ? [['Full UCI', 'true']] : [], limitOptions(level), o.options);
  const results = [];
  let next = 0;
  let optionError = null;
  const date = pgnDate();

  async function started(cfg) {
    const e = new UciEngine(cfg);
    try {
      await e.start();
    } catch (err) {
      e.kill();
      if (err instanceof OptionError) optionError = err.message;
      else if (!(err instanceof EngineFault)) throw err;
      e.startFault = err;
    }
    return e;
  }

  async function worker() {
    let att = null;
    let def = null;
    while (!optionError) {
      const job = jobs[next++];
      if (!job) break;
      const options = attackerOptions(job.level);
      const key = JSON.stringify(options);
      if (!att || att.dead || att.key !== key) {
        if (att) await att.quit();
        att = await started({ label: 'A', cmd: engine, cwd: path.dirname(engine), options, startTimeoutMs: 10000 });
        att.key = key;
      }
      if (!def || def.dead) def = await started(defCfg);
      if (optionError) break;
      const a = job.pos.attacker;
      const d = a === 'w' ? 'b' : 'w';
      const g = { level: job.level, pos: job.pos, mated: false, moves: 0, why: null, fault: null };
      const who = (side) => (side === a ? 'attacker' : 'defender');
      let rec = null;
      if (att.startFault || def.startFault) {
        const f = att.startFault || def.startFault;
        g.fault = { who: att.startFault ? 'attacker' : 'defender', kind: f.kind || 'crash' };
        g.why = `failed to start: ${f.detail || f.message}`;
      } else {
        const sides = {};
        sides[a] = { engine: att, name: att.id || 'attacker', timedDepth: o.fullUci ? 0 : 50 };
        sides[d] = { engine: def, name: def.id || 'defender', timedDepth: 0 };
        att.clearTranscript();
        def.clearTranscript();
        rec = await playGame({ sides, opening: { name: job.pos.name, fen: job.pos.fen }, mode: { kind: 'time', baseMs: tc.baseMs,
          incMs: tc.incMs, marginMs: 0, graceMs: 3000 } });
        g.moves = rec.timing[a].length;
        g.why = rec.why;
        g.mated = rec.why === 'checkmate' && rec.winner === a;
        if (rec.fault) g.fault = { who: who(rec.fault.side), kind: rec.fault.kind };
        const headers = { Event: 'Velmor level mate', Site: os.hostname(), Date: date, Round: String(results.length + 1),
          White: sides.w.name, Black: sides.b.name, Result: rec.result };
        headers[a === 'w' ? 'WhiteElo' : 'BlackElo'] = String(job.level);
        Object.assign(headers, { TimeControl: tcTag(tc), SetUp: '1', FEN: job.pos.fen, Opening: job.pos.name,
          PlyCount: String(rec.played.length), Termination: rec.termination, TerminationDetails: rec.reason });
        fs.appendFileSync(`${stem}.pgn`, toPgn(headers, rec.played, rec.result, rec.why));
        if (rec.fault) {
          const e = rec.fault.side === a ? att : def;
          const log = `${stem}-${job.level}-${results.length + 1}-${who(rec.fault.side)}-${rec.fault.kind}.log`;
          fs.writeFileSync(log, [`${job.pos.name} at ${job.level}: ${rec.reason}`, `position: ${rec.fen}`, `moves: ${rec.moves.join(' ')}`, '',
            `transcript of ${e.id} (> sent, < received, ! stderr, * runner):`, e.transcriptText()].join('\n'));
          e.kill();
          if (e === att) att = null;
          else def = null;
        }
      }
      results.push(g);
      if (!o.quiet) process.stdout.write(`game ${String(results.length).padStart(String(jobs.length).length)}/${jobs.length} level ${job.level} ${job.pos.name}: ${cell(g)}\n`);
    }
    await Promise.all([att && att.quit(), def && def.quit()]);
  }

  const workers = [];
  for (let i = 0; i < Math.min(o.concurrency, jobs.length); i++) workers.push(worker());
  await Promise.all(workers);
  if (optionError) fail(optionError);

  // A row per position, a column per level; a cell lists its games in order of play.
  const at = (level, pos) => results.filter((g) => g.level === level && g.pos === pos);
  const head = ['position', ...levels.map(String)];
  const rows = positions.map((pos) => [pos.name, ...levels.map((l) => at(l, pos).map(cell).join(', '))]);
  const mated = (l) => results.filter((g) => g.level === l && g.mated).length;
  const played = (l) => results.filter((g) => g.level === l).length;
  rows.push(['mated', ...levels.map((l) => `${mated(l)}/${played(l)}`)]);
  const table = [`| ${head.join(' | ')} |`, `|${head.map(() => ' --- ').join('|')}|`, ...rows.map((r) => `| ${r.join(' | ')} |`)].join('\n');
  const all = results.filter((g) => g.mated).length;
  const faults = results.filter((g) => g.fault);
  const summary = `level-mate: ${all} of ${results.length} games mated within 50 moves (${tcTag(tc)}); ` +
    `${levels.map((l) => `${l} ${mated(l)}/${played(l)}`).join(', ')}; faults ${faults.length}` +
    (faults.length ? ` (${faults.map((g) => `${g.fault.kind} by ${g.fault.who} at ${g.level}`).join(', ')})` : '');
  const text = `Moves to mate by the attacker, or x and why not.\n\n${table}\n\n${summary}\n`;
  fs.writeFileSync(`${stem}.md`, text);
  process.stdout.write(`\n${text}level_mate: report -> ${stem}.md\n`);
  process.exitCode = all === results.length && results.length === jobs.length ? 0 : 1;
}

main().catch((e) => {
  process.stderr.write(`level_mate: ${e.stack || e}\n`);
  process.exit(2);
});
