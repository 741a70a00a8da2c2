#!/usr/bin/env node
'use strict';
// Plays Velmor (engine A) against a reference engine, game after game, and
// scores the result from A's point of view. See README.md.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { UciEngine, EngineFault, OptionError } = require('./lib/uci');
const { playGame } = require('./lib/game');
const { loadOpenings } = require('./lib/openings');
const { toPgn, pgnDate } = require('./lib/pgn');
const { eloStats, fmtElo } = require('./lib/elo');
const { parseTc, tcTag, planLegs, labelLeg, tableOrder } = require('./lib/plan');
const { optionList, mergeOptions, valueOf, isTrue, limitOptions, levelOf } = require('./lib/options');
const { newTally, tallyGame, formatReport, faultLine, anyFault } = require('./lib/table');
const { writeHtml } = require('./lib/html');
const { readMemory } = require('./lib/memory');

const HERE = __dirname;
const REPO = path.resolve(HERE, '..', '..');

const USAGE = `usage: node match.js [options]
  --engine PATH        engine A (default build/release/velmor; relative to the repo root)
  --opponent PATH      engine B (default /usr/games/stockfish)
  --elo N              limit B to UCI_Elo N (default 2000); "off" plays it at full strength
  --games N            number of games (default 20; with --plan, the total the plan is scaled to)
  --tc TC              time control: BASE+INC in seconds, e.g. 8+0.1 (default), or
                       MOVES/BASE[+INC] for BASE seconds every MOVES moves, e.g. 40/4
  --opp-tc TC          B's own clock (time odds; default: the same as --tc)
  --depth N            play at fixed depth N instead of a clock
  --opp-depth N        B's depth in fixed-depth games (default: same as --depth)
  --plan FILE          play the legs of a plan (JSON, see gauntlet.json) instead of one match
  --levels LIST        with --plan: only the legs with Velmor at these UCI_Elo levels (e.g.
                       1400,1600); a leg with a list of levels is played at these instead
  --concurrency N      games played at once (default 2)
  --one-process        one engine process for every game, one game at a time; checks its
                       peak memory and speed from the first game to the last
  --rss-limit KB       with --one-process: peak RSS growth allowed (default 1024)
  --slowdown PCT       with --one-process: nodes/s drop allowed, first games to last (default 25)
  --openings FILE      opening lines (default: the plan's, else tools/match/openings.txt)
  --out DIR            where PGN, reports and fault logs go (default tools/match/out)
  --pgn FILE           PGN file name (default: a new file in --out); the report and the
                       HTML page go next to it
  --option NAME=VALUE  setoption for A (repeatable)
  --opp-option N=V     setoption for B (repeatable)
  --margin MS          clock overrun tolerated before a time loss (default 0)
  --move-timeout MS    in fixed-depth games, longest wait for a move (default 60000)
  --hang-grace MS      after a deadline and "stop", wait this long before calling a hang (default 3000)
  --start-timeout MS   deadline for uciok/readyok (default 10000)
  --timed-depth N      depth sent to A along with clock times (default 50; 0 sends none)
  --quiet              no line per game (a progress line every 100)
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
    games: null,
    tc: '8+0.1',
    oppTc: null,
    depth: null,
    oppDepth: null,
    plan: null,
    concurrency: 2,
    oneProcess: false,
    rssLimit: 1024,
    slowdown: 25,
    openings: null,
    levels: null,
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
    '--start-timeout': 'startTimeout', '--timed-depth': 'timedDepth', '--rss-limit': 'rssLimit',
    '--slowdown': 'slowdown',
  };
  const strs = { '--engine': 'engine', '--opponent': 'opponent', '--elo': 'elo', '--tc': 'tc', '--opp-tc': 'oppTc',
    '--openings': 'openings', '--out': 'out', '--pgn': 'pgn', '--plan': 'plan', '--levels': 'levels' };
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
    else if (a === '--one-process') o.oneProcess = true;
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

function stamp(d = new Date()) {
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${p(d.getMonth() + 1)}${p(d.getDate())}-${p(d.getHours())}${p(d.getMinutes())}${p(d.getSeconds())}`;
}


function tcOrFail(s, flag) {
  const tc = parseTc(s);
  if (!tc) fail(`${flag} wants BASE+INC or MOVES/BASE[+INC] in seconds, e.g. 8+0.1 or 40/4, not "${s}"`);
  return tc;
}

// The one leg of a plain match, from the command line.
function cliLeg(o, engineB) {
  let elo = null;
  if (o.elo !== 'off') {
    if (!/^\d+$/.test(o.elo)) fail(`--elo wants a number or "off", not "${o.elo}"`);
    elo = Number(o.elo);
  }
  const options = mergeOptions(elo !== null ? limitOptions(elo) : [], o.oppOptions);
  const name = path.basename(engineB);
  // The match is one leg, so Velmor's options are the leg's and show in its label.
  const leg = { index: 0, opponent: name, path: engineB, self: false, elo, options, engineOptions: mergeOptions(o.options), games: o.games };
  leg.oppLabel = elo !== null ? `${name}@${elo}` : name;
  if (o.depth !== null) {
    if (o.depth < 1) fail('--depth must be at least 1');
    leg.depth = o.depth;
    leg.oppDepth = o.oppDepth !== null ? o.oppDepth : o.depth;
  } else {
    leg.tc = tcOrFail(o.tc, '--tc');
    leg.oppTc = o.oppTc !== null ? tcOrFail(o.oppTc, '--opp-tc') : leg.tc;
  }
  return labelLeg(leg, o.oppTc !== null);
}

// Peak memory must not grow, nor the speed drop, from the first games to the
// last. Speed is nodes per second over a whole cycle of openings, so that
// both ends see the same positions.
function lifeVerdict(life, cycle, rssLimitKb, slowdownPct) {
  const g = life.games;
  const restarted = life.restarts ? `the engine was restarted ${life.restarts} time(s)` : null;
  if (g.length < 2) {
    return { ok: false, text: `one process: FAILED: only ${g.length} game(s) ended with the engine alive${restarted ? `; ${restarted}` : ''}` };
  }
  const grow = g[g.length - 1].hwmKb - g[0].hwmKb;
  const span = g.length >= 2 * cycle ? cycle : Math.floor(g.length / 2);
  const lastStart = g.length >= 2 * cycle ? Math.floor(g.length / cycle) * cycle - cycle : g.length - span;
  const nps = (part) => {
    const nodes = part.reduce((a, x) => a + x.nodes, 0);
    const ms = part.reduce((a, x) => a + x.usedMs, 0);
    return ms > 0 ? Math.round((nodes * 1000) / ms) : 0;
  };
  const avgMs = (part) => Math.round(part.reduce((a, x) => a + x.ms, 0) / part.length);
  const games = (from) => (span > 1 ? `games ${from + 1}-${from + span}` : `game ${from + 1}`);
  const first = g.slice(0, span);
  const last = g.slice(lastStart, lastStart + span);
  const npsFirst = nps(first);
  const npsLast = nps(last);
  const drop = npsFirst > 0 ? (100 * (npsFirst - npsLast)) / npsFirst : 0;
  const faults = [];
  if (restarted) faults.push(restarted);
  if (grow > rssLimitKb) faults.push(`peak RSS grew by ${grow} kB (limit ${rssLimitKb})`);
  if (drop > slowdownPct) faults.push(`nodes/s dropped by ${drop.toFixed(1)}% (limit ${slowdownPct}%)`);
  const text = `one process, ${g.length} games: VmHWM ${g[0].hwmKb} kB after game 1, ${g[g.length - 1].hwmKb} kB after game ${g.length} ` +
    `(${grow >= 0 ? '+' : ''}${grow} kB), VmRSS ${g[0].rssKb} -> ${g[g.length - 1].rssKb} kB; ` +
    `nodes/s ${npsFirst} in ${games(0)}, ${npsLast} in ${games(lastStart)} ` +
    `(${drop > 0 ? '-' : '+'}${Math.abs(drop).toFixed(1)}%); ms per game ${avgMs(first)} -> ${avgMs(last)}` +
    (faults.length ? `; FAILED: ${faults.join('; ')}` : '; ok');
  return { ok: !faults.length, text, grow, npsFirst, npsLast, drop };
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  // A plan's own game counts stand unless --games asks for another total.
  const gamesGiven = o.games !== null;
  if (!gamesGiven) o.games = 20;
  const engineA = resolveExe(o.engine);
  if (o.games < 1) fail('--games must be at least 1');
  if (o.concurrency < 1) fail('--concurrency must be at least 1');
  if (o.oneProcess) o.concurrency = 1;

  let levels = null;
  if (o.levels !== null) {
    if (!o.plan) fail('--levels goes with --plan');
    if (!/^\d+(,\d+)*$/.test(o.levels)) fail(`--levels wants UCI_Elo values separated by commas, not "${o.levels}"`);
    levels = o.levels.split(',').map(Number);
  }
  let legs;
  let plan = null;
  let openingsFile = path.join(HERE, 'openings.txt');
  // Velmor's options for every leg: the plan's first, so that --option can override them.
  let commonA = [];
  if (o.plan) {
    const file = path.resolve(REPO, o.plan);
    try {
      plan = JSON.parse(fs.readFileSync(file, 'utf8'));
      legs = planLegs(plan, { games: gamesGiven ? o.games : 0, levels });
    } catch (e) {
      fail(`${file}: ${e.message}`);
    }
    for (const leg of legs) leg.path = leg.self ? engineA : resolveExe(leg.path);
    commonA = mergeOptions(optionList(plan.engineOptions), o.options);
    if (plan.openings) openingsFile = path.resolve(path.dirname(file), plan.openings);
  } else {
    legs = [cliLeg(o, resolveExe(o.opponent))];
  }
  if (o.openings !== null) openingsFile = path.resolve(REPO, o.openings);
  const openings = loadOpenings(openingsFile);
  // Each leg's options come between the plan's and the command line's.
  const optionsA = (leg) => mergeOptions(optionList(plan && plan.engineOptions), leg.engineOptions, plan ? o.options : []);
  const planned = legs.reduce((a, l) => a + l.games, 0);

  const outDir = path.resolve(REPO, o.out);
  fs.mkdirSync(outDir, { recursive: true });
  const stem = o.plan ? `${path.basename(o.plan).replace(/\.json$/, '')}-${stamp()}` : `match-${stamp()}-${legs[0].depth ? `depth${legs[0].depth}` : `tc${o.tc.replace('/', 'in')}`}`;
  const pgnFile = o.pgn ? path.resolve(REPO, o.pgn) : path.join(outDir, `${stem}.pgn`);
  const reportStem = pgnFile.replace(/\.pgn$/, '');
  fs.mkdirSync(path.dirname(pgnFile), { recursive: true });
  fs.writeFileSync(pgnFile, '');

  const cfgAOf = (leg) => ({ label: 'A', cmd: engineA, cwd: path.dirname(engineA), options: optionsA(leg),
    startTimeoutMs: o.startTimeout, key: JSON.stringify(optionsA(leg)) });
  // Stockfish at limited strength lives off the increment with a tenth of a
  // second left; more overhead than its 10 ms keeps a busy machine from
  // costing it games on time. Not for A, nor for Velmor as the opponent: it
  // is Velmor's timing we test.
  const cfgOf = (leg) => ({ label: 'B', cmd: leg.path, cwd: path.dirname(leg.path), options: leg.options,
    softOptions: leg.self || valueOf(leg.options, 'Move Overhead') !== null ? [] : [['Move Overhead', '100']],
    startTimeoutMs: o.startTimeout, key: JSON.stringify([leg.path, leg.options]) });
  // Velmor keeps the depth of an earlier go unless it plays as a standard
  // UCI engine; other engines take a depth as a reason to ignore the clock.
  const timedDepthOf = (options) => (isTrue(valueOf(options, 'Full UCI')) ? 0 : o.timedDepth);

  const nameA = path.basename(engineA);
  const single = legs.length === 1;
  const names = { A: nameA, B: single ? path.basename(legs[0].path) : 'opponents' };
  const tally = newTally(tableOrder(legs));
  const failedLegs = [];
  const life = o.oneProcess ? { games: [], restarts: 0, pid: null } : null;
  let done = 0;
  let next = 0;
  let abort = null;
  const startFailures = { A: 0, B: 0 };
  const site = os.hostname();
  const date = pgnDate();
  const jobs = [];
  if (plan && plan.interleave) {
    // A pair of games of each leg in turn: legs that are to be compared meet
    // the same load of the machine, and a run cut short has some of each.
    const most = Math.max(...legs.map((l) => l.games));
    for (let i = 0; i < most; i += 2) {
      for (const leg of legs) for (let j = i; j < Math.min(i + 2, leg.games); j++) jobs.push({ leg, idx: j });
    }
  } else {
    for (const leg of legs) for (let i = 0; i < leg.games; i++) jobs.push({ leg, idx: i });
  }

  const legNote = (leg) => `${leg.tcLabel} against ${leg.oppLabel}`;
  const notPlayedNote = (leg) => `leg ${leg.index + 1} (${legNote(leg)}): not played: ${leg.failed}`;
  if (single) {
    const leg = legs[0];
    const limitNote = leg.elo !== null ? ` at UCI_Elo ${leg.elo}` : ' at full strength';
    process.stdout.write(`match: ${o.games} games, ${leg.tcLabel}, ${engineA} vs ${leg.path}${limitNote}, ${o.concurrency} at a time\n`);
  } else {
    process.stdout.write(`match: ${planned} games in ${legs.length} legs from ${o.plan}, ${engineA}, ${o.concurrency} at a time; openings ${path.relative(REPO, openingsFile)}\n`);
    for (const leg of legs) process.stdout.write(`match:   ${String(leg.games).padStart(4)} games, ${legNote(leg)}\n`);
  }
  if (o.oneProcess) process.stdout.write('match: one engine process for every game\n');
  process.stdout.write(`match: PGN -> ${pgnFile}\n`);

  const wl = { w: 0, d: 0, l: 0 };
  function record(job, rec, engines, oppName) {
    const { leg, idx } = job;
    const round = idx + 1;
    const aWhite = idx % 2 === 0;
    const white = aWhite ? 'A' : 'B';
    const black = aWhite ? 'B' : 'A';
    const label = { A: nameA, B: oppName };
    const headers = {
      Event: single ? 'Velmor match' : (plan.event || 'Velmor gauntlet'),
      Site: site,
      Date: date,
      Round: single ? String(round) : `${leg.index + 1}.${round}`,
      White: engines[white].id || label[white],
      Black: engines[black].id || label[black],
      Result: rec.result,
    };
    const levels = { A: levelOf(optionsA(leg)), B: levelOf(leg.options) };
    for (const [side, who] of [['White', white], ['Black', black]]) if (levels[who] !== null) headers[`${side}Elo`] = String(levels[who]);
    if (leg.depth) {
      headers.TimeControl = '-';
      headers.Depth = aWhite ? `${leg.depth} vs ${leg.oppDepth}` : `${leg.oppDepth} vs ${leg.depth}`;
    } else {
      const tcs = { A: tcTag(leg.tc), B: tcTag(leg.oppTc) };
      headers.TimeControl = tcs[white];
      if (tcs.A !== tcs.B) {
        headers.WhiteTimeControl = tcs[white];
        headers.BlackTimeControl = tcs[black];
      }
    }
    headers.Leg = legNote(leg);
    headers.EngineUnderTest = aWhite ? 'White' : 'Black';
    headers.Opening = rec.opening;
    headers.PlyCount = String(rec.played.length);
    headers.Termination = rec.termination;
    headers.TerminationDetails = rec.reason;
    if (rec.fault) headers.FinalFEN = rec.fen;
    fs.appendFileSync(pgnFile, toPgn(headers, rec.played, rec.result, rec.why));

    const aSide = aWhite ? 'w' : 'b';
    const score = rec.result === '1/2-1/2' ? 0.5 : (rec.result === '1-0') === aWhite ? 1 : 0;
    wl[score === 1 ? 'w' : score === 0 ? 'l' : 'd']++;
    const who = rec.fault ? (rec.fault.side === 'w' ? white : black) : null;
    tallyGame(tally, { opp: leg.oppLabel, tc: leg.tcLabel, score, fault: rec.fault ? { who, kind: rec.fault.kind } : null,
      clockTag: leg.clockTag, timing: rec.timing ? rec.timing[aSide] : null });
    if (rec.fault) {
      const tag = single ? `round${round}` : `leg${leg.index + 1}-round${round}`;
      const logFile = path.join(outDir, `${path.basename(reportStem)}-${tag}-${path.basename(label[who])}-${rec.fault.kind}.log`);
      const e = engines[who];
      const text = [
        `round ${headers.Round}: ${headers.White} - ${headers.Black} ${rec.result}`,
        `reason: ${rec.reason}`,
        `position: ${rec.fen}`,
        `moves: ${rec.moves.join(' ')}`,
        rec.illegalMove ? `offending move: ${rec.illegalMove}` : null,
        '',
        `transcript of ${e.id || label[who]} (> sent, < received, ! stderr, * runner):`,
        e.transcriptText(),
      ].filter((x) => x !== null).join('\n');
      fs.writeFileSync(logFile, text);
      rec.logFile = logFile;
    }
    done++;
    if (o.quiet && done % 100 === 0 && done < planned) {
      process.stdout.write(`match: ${done}/${planned} games, +${wl.w} =${wl.d} -${wl.l}; ${faultLine(tally, names)}\n`);
    }
    if (!o.quiet) {
      const tag = `${String(done).padStart(String(planned).length)}/${planned}`;
      const col = aWhite ? 'white' : 'black';
      const extra = rec.fault ? `  [log ${path.relative(process.cwd(), rec.logFile)}]` : '';
      const where = single ? `round ${round}` : `${leg.oppLabel} ${leg.tcLabel} round ${round}`;
      process.stdout.write(`game ${tag} ${where} ${rec.opening}, ${nameA} ${col}: ${rec.result} ${rec.reason}  (+${wl.w} =${wl.d} -${wl.l})${extra}\n`);
    }
  }

  async function ensure(engine, cfg) {
    if (engine && !engine.dead && engine.cfg.key === cfg.key) return engine;
    if (engine) await engine.quit();
    const e = new UciEngine(cfg);
    try {
      await e.start();
      startFailures[cfg.label] = 0;
    } catch (err) {
      e.kill();
      if (err instanceof OptionError) {
        e.optionError = err.message;
        return e;
      }
      if (!(err instanceof EngineFault)) throw err;
      startFailures[cfg.label]++;
      if (startFailures[cfg.label] >= 3) abort = `${path.basename(cfg.cmd)} failed to start three times running`;
      e.startFault = err;
    }
    return e;
  }

  function lifeSample(engine, rec, aSide, ms) {
    const mem = readMemory(engine.child.pid);
    if (!mem) return;
    const moves = rec.timing ? rec.timing[aSide] : [];
    const nodes = moves.reduce((a, m) => a + (m.nodes || 0), 0);
    const usedMs = Math.round(moves.reduce((a, m) => a + m.used, 0));
    life.games.push({ game: life.games.length + 1, ...mem, ms: Math.round(ms), nodes, usedMs,
      nps: usedMs > 0 ? Math.round((nodes * 1000) / usedMs) : null });
  }

  async function worker() {
    const eng = { A: null, B: null };
    while (!abort) {
      const job = jobs[next++];
      if (!job) break;
      const { leg, idx } = job;
      if (leg.failed) continue;
      // Every leg takes its openings from the first, so that legs that differ
      // only in an option play the same games.
      const opening = openings[Math.floor(idx / 2) % openings.length];
      const aWhite = idx % 2 === 0;
      eng.A = await ensure(eng.A, cfgAOf(leg));
      if (life && eng.A.child) {
        if (life.pid !== null && eng.A.child.pid !== life.pid) life.restarts++;
        life.pid = eng.A.child.pid;
      }
      if (!eng.A.optionError) eng.B = await ensure(eng.B, cfgOf(leg));
      const optionError = eng.A.optionError || (eng.B && eng.B.optionError);
      if (optionError) {
        if (!leg.failed) {
          leg.failed = optionError;
          failedLegs.push(leg);
          process.stdout.write(`match: ${notPlayedNote(leg)}\n`);
        }
        for (const who of ['A', 'B']) if (eng[who] && eng[who].optionError) eng[who] = null;
        continue;
      }
      const oppName = path.basename(leg.path);
      const nameOf = { A: nameA, B: oppName };
      const sideOf = (who) => (who === 'A') === aWhite ? 'w' : 'b';
      let rec = null;
      for (const who of ['A', 'B']) {
        if (eng[who].startFault && !rec) {
          const side = sideOf(who);
          const f = eng[who].startFault;
          const name = eng[who].id || nameOf[who];
          rec = {
            opening: opening.name, moves: [], played: [], fen: 'startpos', fault: { side, kind: f.kind, detail: f.detail },
            result: side === 'w' ? '0-1' : '1-0', termination: f.kind === 'hang' ? 'stalled' : 'abandoned',
            why: `failed to start: ${f.detail}`, reason: `${name} loses, failed to start: ${f.detail}`,
          };
        }
      }
      const t0 = Date.now();
      if (!rec) {
        const sides = {};
        sides[sideOf('A')] = { engine: eng.A, name: eng.A.id || nameA, depth: leg.depth, tc: leg.tc,
          timedDepth: timedDepthOf(optionsA(leg)), ponder: isTrue(valueOf(optionsA(leg), 'Ponder')) };
        sides[sideOf('B')] = { engine: eng.B, name: eng.B.id || oppName, depth: leg.oppDepth, tc: leg.oppTc,
          marginMs: leg.oppMargin, timedDepth: leg.self ? timedDepthOf(leg.options) : 0,
          ponder: isTrue(valueOf(leg.options, 'Ponder')) };
        eng.A.clearTranscript();
        eng.B.clearTranscript();
        const mode = leg.depth
          ? { kind: 'depth', moveTimeoutMs: o.moveTimeout, graceMs: o.hangGrace }
          : { kind: 'time', marginMs: o.margin, graceMs: o.hangGrace };
        rec = await playGame({ sides, opening, mode });
      }
      if (life && !eng.A.dead) lifeSample(eng.A, rec, sideOf('A'), Date.now() - t0);
      record(job, rec, eng, oppName);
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
  for (let i = 0; i < Math.min(o.concurrency, planned); i++) workers.push(worker());
  await Promise.all(workers);

  // Summary, from A's point of view.
  const st = eloStats(wl.w, wl.d, wl.l);
  const pct = st ? (100 * st.score).toFixed(1) : '-';
  const elo = st ? `Elo ${fmtElo(st.elo)} [${fmtElo(st.lo)}, ${fmtElo(st.hi)}] 95%` : 'Elo -';
  const runName = plan && plan.event ? plan.event : `${nameA} gauntlet`;
  const what = single ? `${nameA} vs ${legs[0].oppLabel}, ${done} games (${legs[0].tcLabel})` : `${runName}, ${done} games`;
  const lineOut = `summary: ${what}: +${wl.w} =${wl.d} -${wl.l}, score ${pct}%, ${elo}; ${faultLine(tally, names)}`;
  const notPlayed = failedLegs.map(notPlayedNote);
  const report = formatReport(tally, names) + (notPlayed.length ? `\n${notPlayed.join('\n')}\n` : '');
  if (!single || o.oneProcess) process.stdout.write(`\n${report}\n`);
  process.stdout.write(`${lineOut}\n`);

  let verdict = null;
  if (life) {
    verdict = lifeVerdict(life, 2 * openings.length, o.rssLimit, o.slowdown);
    process.stdout.write(`${verdict.text}\n`);
    fs.writeFileSync(`${reportStem}.life.tsv`, 'game\tVmHWM_kB\tVmRSS_kB\tgame_ms\tnodes\tused_ms\tnps\n' +
      life.games.map((g) => [g.game, g.hwmKb, g.rssKb, g.ms, g.nodes, g.usedMs, g.nps].join('\t')).join('\n') + '\n');
  }
  fs.writeFileSync(`${reportStem}.summary.txt`, (single && !life ? '' : `${report}\n`) + lineOut + '\n' + (verdict ? `${verdict.text}\n` : ''));
  const title = single ? `${nameA} vs ${legs[0].oppLabel}, ${legs[0].tcLabel}` : `${runName}, ${done} games`;
  const common = single ? legs[0].engineOptions : commonA;
  const lines = [`${new Date().toISOString()}, ${engineA}${common.length ? ` (${common.map((x) => x.join('=')).join(', ')})` : ''}, ` +
    `${o.concurrency} game(s) at a time on ${site}; PGN ${path.basename(pgnFile)}; openings ${path.basename(openingsFile)}.`,
  lineOut.replace(/^summary: /, '')];
  if (!single) lines.push(`Legs: ${legs.map((l) => `${l.games} at ${legNote(l)}`).join('; ')}.`);
  lines.push(...notPlayed);
  fs.writeFileSync(`${reportStem}.html`, writeHtml({ title, lines, names, tally, life: verdict ? { ...life, verdict: verdict.text } : null }));
  process.stdout.write(`match: report -> ${reportStem}.summary.txt, ${reportStem}.html\n`);

  const badA = anyFault(tally, 'A');
  const badB = anyFault(tally, 'B');
  if (badB) process.stdout.write(`match: ${names.B} misbehaved too; that usually means the runner is at fault\n`);
  if (abort) process.stdout.write(`match: stopped early: ${abort}\n`);
  if (notPlayed.length) process.stdout.write(`match: ${notPlayed.length} leg(s) not played, for their options (see above)\n`);
  if (done < planned) process.stdout.write(`match: only ${done} of ${planned} games played\n`);
  process.exitCode = badA || badB || abort || failedLegs.length || done < planned || (verdict && !verdict.ok) ? 1 : 0;
}

main().catch((e) => {
  process.stderr.write(`match: ${e.stack || e}\n`);
  process.exit(2);
});
