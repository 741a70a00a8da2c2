#!/usr/bin/env node
'use strict';
// Plays Velmor (engine A) against a reference engine, game after game, and
// scores the result from A's point of view. See README.md.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { UciEngine, EngineFault } = require('./lib/uci');
const { playGame } = require('./lib/game');
const { loadOpenings } = require('./lib/openings');
const { toPgn, pgnDate } = require('./lib/pgn');
const { eloStats, fmtElo } = require('./lib/elo');

const HERE = __dirname;
const REPO = path.resolve(HERE, '..', '..');

const USAGE = `usage: node match.js [options]
  --engine PATH        engine A (default build/release/velmor; relative to the repo root)
  --opponent PATH      engine B (default /usr/games/stockfish)
  --elo N              limit B to UCI_Elo N (default 2000); "off" plays it at full strength
  --games N            number of games (default 20)
  --tc BASE+INC        time control in seconds, e.g. 8+0.1 (default)
  --depth N            play at fixed depth N instead of a clock
  --opp-depth N        B's depth in fixed-depth games (default: same as --depth)
  --concurrency N      games played at once (default 2)
  --openings FILE      opening lines (default tools/match/openings.txt)
  --out DIR            where PGN and fault logs go (default tools/match/out)
  --pgn FILE           PGN file name (default: a new file in --out)
  --option NAME=VALUE  setoption for A (repeatable)
  --opp-option N=V     setoption for B (repeatable)
  --margin MS          clock overrun tolerated before a time loss (default 0)
  --move-timeout MS    in fixed-depth games, longest wait for a move (default 60000)
  --hang-grace MS      after a deadline and "stop", wait this long before calling a hang (default 3000)
  --start-timeout MS   deadline for uciok/readyok (default 10000)
  --timed-depth N      depth sent along with clock times (default 50; 0 sends none)
  --quiet              no line per game
`;

function fail(msg) {
  process.stderr.write(`match: ${msg}\n`);
  process.exit(2);
}

function parseArgs(argv) {
  const o = {
    engine: 'build/release/velmor',
    opponent: '/usr/games/stockfish',
    elo: '2000',
    games: 20,
    tc: '8+0.1',
    depth: null,
    oppDepth: null,
    concurrency: 2,
    openings: path.join(HERE, 'openings.txt'),
    out: path.join(HERE, 'out'),
    pgn: null,
    options: [],
    oppOptions: [],
    margin: 0,
    moveTimeout: 60000,
    hangGrace: 3000,
    startTimeout: 10000,
    timedDepth: 50,
    quiet: false,
  };
  const ints = {
    '--games': 'games', '--depth': 'depth', '--opp-depth': 'oppDepth', '--concurrency': 'concurrency',
    '--margin': 'margin', '--move-timeout': 'moveTimeout', '--hang-grace': 'hangGrace',
    '--start-timeout': 'startTimeout', '--timed-depth': 'timedDepth',
  };
  const strs = { '--engine': 'engine', '--opponent': 'opponent', '--elo': 'elo', '--tc': 'tc',
    '--openings': 'openings', '--out': 'out', '--pgn': 'pgn' };
  for (let i = 0; i < argv.length; i++) {
    let a = argv[i];
    let v;
    const eq = a.indexOf('=');
    if (a.startsWith('--') && eq > 0) {
      v = a.slice(eq + 1);
      a = a.slice(0, eq);
    }
    const next = () => {
      if (v !== undefined) return v;
      if (i + 1 >= argv.length) fail(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--help' || a === '-h') {
      process.stdout.write(USAGE);
      process.exit(0);
    } else if (a === '--quiet') o.quiet = true;
    else if (a in ints) {
      const s = next();
      if (!/^\d+$/.test(s)) fail(`${a} wants a whole number, not "${s}"`);
      o[ints[a]] = Number(s);
    } else if (a in strs) o[strs[a]] = next();
    else if (a === '--option' || a === '--opp-option') {
      const s = next();
      const k = s.indexOf('=');
      if (k <= 0) fail(`${a} wants NAME=VALUE, not "${s}"`);
      (a === '--option' ? o.options : o.oppOptions).push([s.slice(0, k), s.slice(k + 1)]);
    } else fail(`unknown option ${a}\n${USAGE}`);
  }
  return o;
}

function resolveExe(p) {
  // Bare names are looked up like a shell would; paths are taken from the repo root.
  if (!p.includes('/')) {
    for (const dir of (process.env.PATH || '').split(':').concat(['/usr/games'])) {
      const f = path.join(dir || '.', p);
      try {
        fs.accessSync(f, fs.constants.X_OK);
        return f;
      } catch { /* keep looking */ }
    }
    fail(`cannot find ${p} on PATH`);
  }
  const f = path.resolve(REPO, p);
  try {
    fs.accessSync(f, fs.constants.X_OK);
  } catch {
    fail(`${f} is missing or not executable${f.endsWith('build/release/velmor') ? ' (build it with "make release")' : ''}`);
  }
  return f;
}

function parseTc(s) {
  const m = /^(\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?$/.exec(s);
  if (!m) fail(`--tc wants BASE+INC in seconds, e.g. 8+0.1, not "${s}"`);
  const baseMs = Math.round(Number(m[1]) * 1000);
  const incMs = Math.round(Number(m[2] || 0) * 1000);
  if (baseMs <= 0) fail('--tc base must be above zero');
  return { baseMs, incMs };
}

function stamp(d = new Date()) {
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${p(d.getMonth() + 1)}${p(d.getDate())}-${p(d.getHours())}${p(d.getMinutes())}${p(d.getSeconds())}`;
}

const KINDS = ['illegal', 'crash', 'hang', 'time', 'garbled'];

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const engineA = resolveExe(o.engine);
  const engineB = resolveExe(o.opponent);
  const openings = loadOpenings(path.resolve(REPO, o.openings));
  if (o.games < 1) fail('--games must be at least 1');
  if (o.concurrency < 1) fail('--concurrency must be at least 1');

  let mode;
  let modeTag;
  let tcHeader;
  if (o.depth !== null) {
    if (o.depth < 1) fail('--depth must be at least 1');
    mode = { kind: 'depth', moveTimeoutMs: o.moveTimeout, graceMs: o.hangGrace };
    modeTag = `depth${o.depth}`;
    tcHeader = '-';
  } else {
    const tc = parseTc(o.tc);
    mode = { kind: 'time', ...tc, marginMs: o.margin, graceMs: o.hangGrace, timedDepth: o.timedDepth };
    modeTag = `tc${o.tc}`;
    tcHeader = `${tc.baseMs / 1000}+${tc.incMs / 1000}`;
  }
  const depthA = o.depth;
  const depthB = o.oppDepth !== null ? o.oppDepth : o.depth;

  const oppOptions = [];
  let eloB = null;
  if (o.elo !== 'off') {
    if (!/^\d+$/.test(o.elo)) fail(`--elo wants a number or "off", not "${o.elo}"`);
    eloB = Number(o.elo);
    oppOptions.push(['UCI_LimitStrength', 'true'], ['UCI_Elo', String(eloB)]);
  }
  oppOptions.push(...o.oppOptions);

  const outDir = path.resolve(REPO, o.out);
  fs.mkdirSync(outDir, { recursive: true });
  const stem = `match-${stamp()}-${modeTag}`;
  const pgnFile = o.pgn ? path.resolve(REPO, o.pgn) : path.join(outDir, `${stem}.pgn`);
  fs.mkdirSync(path.dirname(pgnFile), { recursive: true });
  fs.writeFileSync(pgnFile, '');

  // Stockfish at limited strength lives off the increment with a tenth of a
  // second left; more overhead than its 10 ms keeps a busy two-core machine
  // from costing it games on time. Not for A: it is A's timing we test.
  const given = (list, name) => list.some(([n]) => n.toLowerCase() === name.toLowerCase());
  const softB = given(oppOptions, 'Move Overhead') ? [] : [['Move Overhead', '100']];
  const cfgA = { label: 'A', cmd: engineA, cwd: path.dirname(engineA), options: o.options, startTimeoutMs: o.startTimeout };
  const cfgB = { label: 'B', cmd: engineB, cwd: path.dirname(engineB), options: oppOptions, softOptions: softB,
    startTimeoutMs: o.startTimeout };

  const names = { A: path.basename(engineA), B: path.basename(engineB) };
  const faults = { A: {}, B: {} };
  for (const k of KINDS) faults.A[k] = faults.B[k] = 0;
  let w = 0;
  let d = 0;
  let l = 0;
  let done = 0;
  let next = 0;
  let abort = null;
  const startFailures = { A: 0, B: 0 };
  const site = os.hostname();
  const date = pgnDate();

  const limitNote = eloB !== null ? ` at UCI_Elo ${eloB}` : ' at full strength';
  const modeNote = mode.kind === 'depth' ? `depth ${depthA} vs ${depthB}` : `${o.tc}`;
  process.stdout.write(`match: ${o.games} games, ${modeNote}, ${engineA} vs ${engineB}${limitNote}, ${o.concurrency} at a time\n`);
  process.stdout.write(`match: PGN -> ${pgnFile}\n`);

  function record(round, aWhite, rec, engines) {
    const white = aWhite ? 'A' : 'B';
    const black = aWhite ? 'B' : 'A';
    const headers = {
      Event: 'Velmor match',
      Site: site,
      Date: date,
      Round: String(round),
      White: engines[white].id || names[white],
      Black: engines[black].id || names[black],
      Result: rec.result,
    };
    if (eloB !== null) headers[aWhite ? 'BlackElo' : 'WhiteElo'] = String(eloB);
    headers.TimeControl = tcHeader;
    if (mode.kind === 'depth') headers.Depth = aWhite ? `${depthA} vs ${depthB}` : `${depthB} vs ${depthA}`;
    headers.Opening = rec.opening;
    headers.PlyCount = String(rec.played.length);
    headers.Termination = rec.termination;
    headers.TerminationDetails = rec.reason;
    if (rec.fault) headers.FinalFEN = rec.fen;
    fs.appendFileSync(pgnFile, toPgn(headers, rec.played, rec.result, rec.why));

    const aScore = rec.result === '1/2-1/2' ? 0.5 : (rec.result === '1-0') === aWhite ? 1 : 0;
    if (aScore === 1) w++;
    else if (aScore === 0) l++;
    else d++;
    if (rec.fault) {
      const who = rec.fault.side === 'w' ? white : black;
      faults[who][rec.fault.kind]++;
      const logFile = path.join(outDir, `${stem}-round${round}-${names[who]}-${rec.fault.kind}.log`);
      const e = engines[who];
      const text = [
        `round ${round}: ${headers.White} - ${headers.Black} ${rec.result}`,
        `reason: ${rec.reason}`,
        `position: ${rec.fen}`,
        `moves: ${rec.moves.join(' ')}`,
        rec.illegalMove ? `offending move: ${rec.illegalMove}` : null,
        '',
        `transcript of ${e.id || names[who]} (> sent, < received, ! stderr, * runner):`,
        e.transcriptText(),
      ].filter((x) => x !== null).join('\n');
      fs.writeFileSync(logFile, text);
      rec.logFile = logFile;
    }
    done++;
    if (!o.quiet) {
      const tag = `${String(done).padStart(String(o.games).length)}/${o.games}`;
      const col = aWhite ? 'white' : 'black';
      const extra = rec.fault ? `  [log ${path.relative(process.cwd(), rec.logFile)}]` : '';
      process.stdout.write(`game ${tag} round ${round} ${rec.opening}, ${names.A} ${col}: ${rec.result} ${rec.reason}  (+${w} =${d} -${l})${extra}\n`);
    }
  }

  async function ensure(engine, cfg) {
    if (engine && !engine.dead) return engine;
    const e = new UciEngine(cfg);
    try {
      await e.start();
      startFailures[cfg.label] = 0;
    } catch (err) {
      e.kill();
      if (!(err instanceof EngineFault)) throw err;
      startFailures[cfg.label]++;
      if (startFailures[cfg.label] >= 3) abort = `${names[cfg.label]} failed to start three times running`;
      e.startFault = err;
    }
    return e;
  }

  async function worker() {
    const eng = { A: null, B: null };
    while (!abort) {
      const idx = next++;
      if (idx >= o.games) break;
      const round = idx + 1;
      const opening = openings[Math.floor(idx / 2) % openings.length];
      const aWhite = idx % 2 === 0;
      eng.A = await ensure(eng.A, cfgA);
      eng.B = await ensure(eng.B, cfgB);
      const sideOf = (who) => (who === 'A') === aWhite ? 'w' : 'b';
      let rec = null;
      for (const who of ['A', 'B']) {
        if (eng[who].startFault && !rec) {
          const side = sideOf(who);
          const f = eng[who].startFault;
          const name = eng[who].id || names[who];
          rec = {
            opening: opening.name, moves: [], played: [], fen: 'startpos', fault: { side, kind: f.kind, detail: f.detail },
            result: side === 'w' ? '0-1' : '1-0', termination: f.kind === 'hang' ? 'stalled' : 'abandoned',
            why: `failed to start: ${f.detail}`, reason: `${name} loses, failed to start: ${f.detail}`,
          };
        }
      }
      if (!rec) {
        const sides = {};
        sides[sideOf('A')] = { engine: eng.A, name: eng.A.id || names.A, depth: depthA };
        sides[sideOf('B')] = { engine: eng.B, name: eng.B.id || names.B, depth: depthB };
        eng.A.clearTranscript();
        eng.B.clearTranscript();
        rec = await playGame({ sides, opening, mode });
      }
      record(round, aWhite, rec, eng);
      if (rec.fault) {
        // Whatever state the faulty engine is in, a fresh one plays the next game.
        const who = rec.fault.side === sideOf('A') ? 'A' : 'B';
        eng[who].kill();
        eng[who] = null;
      }
    }
    await Promise.all([eng.A && eng.A.quit(), eng.B && eng.B.quit()]);
  }

  const workers = [];
  for (let i = 0; i < Math.min(o.concurrency, o.games); i++) workers.push(worker());
  await Promise.all(workers);

  // Summary, from A's point of view.
  const st = eloStats(w, d, l);
  const pct = st ? (100 * st.score).toFixed(1) : '-';
  const elo = st ? `Elo ${fmtElo(st.elo)} [${fmtElo(st.lo)}, ${fmtElo(st.hi)}] 95%` : 'Elo -';
  const fl = (who) => KINDS.map((k) => `${k} ${faults[who][k]}`).join(', ');
  const bName = `${names.B}${eloB !== null ? `@${eloB}` : ''}`;
  const lineOut = `summary: ${names.A} vs ${bName}, ${done} games (${modeNote}): +${w} =${d} -${l}, score ${pct}%, ${elo}; ` +
    `faults ${names.A}: ${fl('A')}; ${names.B}: ${fl('B')}`;
  process.stdout.write(`${lineOut}\n`);
  fs.writeFileSync(pgnFile.replace(/\.pgn$/, '') + '.summary.txt', lineOut + '\n');

  const badA = KINDS.some((k) => faults.A[k]);
  const badB = KINDS.some((k) => faults.B[k]);
  if (badB) process.stdout.write(`match: ${names.B} misbehaved too; that usually means the runner is at fault\n`);
  if (abort) process.stdout.write(`match: stopped early: ${abort}\n`);
  if (done < o.games) process.stdout.write(`match: only ${done} of ${o.games} games played\n`);
  process.exitCode = badA || badB || abort || done < o.games ? 1 : 0;
}

main().catch((e) => {
  process.stderr.write(`match: ${e.stack || e}\n`);
  process.exit(2);
});
