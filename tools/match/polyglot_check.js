#!/usr/bin/env node
'use strict';
// Runs the engine behind polyglot and talks xboard to it the way an xboard
// GUI would, checking that every move coming back is legal and in time.
//   node polyglot_check.js [--engine PATH] [--polyglot PATH] [--move-timeout MS]

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Chess } = require('chess.js');
const { LineChild, EngineFault } = require('./lib/linechild');
const { groupAlive, reap } = require('./lib/proc');

const REPO = path.resolve(__dirname, '..', '..');

function parseArgs(argv) {
  const o = { engine: 'build/release/velmor', polyglot: null, moveTimeout: 20000, keep: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const val = () => {
      if (i + 1 >= argv.length) usage(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--engine') o.engine = val();
    else if (a === '--polyglot') o.polyglot = val();
    else if (a === '--move-timeout') o.moveTimeout = Number(val());
    else if (a === '--keep') o.keep = true;
    else usage(`unknown option ${a}`);
  }
  return o;
}

function usage(msg) {
  process.stderr.write(`polyglot check: ${msg}\nusage: node polyglot_check.js [--engine PATH] [--polyglot PATH] [--move-timeout MS] [--keep]\n`);
  process.exit(2);
}

function findPolyglot(p) {
  const tries = p ? [p] : (process.env.PATH || '').split(':').map((d) => path.join(d, 'polyglot')).concat(['/usr/games/polyglot']);
  for (const f of tries) {
    try {
      fs.accessSync(f, fs.constants.X_OK);
      return f;
    } catch { /* next */ }
  }
  usage(`polyglot not found${p ? ` at ${p}` : ''} (Debian: apt-get install polyglot)`);
}

class Failure extends Error {}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const engine = path.resolve(REPO, o.engine);
  try {
    fs.accessSync(engine, fs.constants.X_OK);
  } catch {
    usage(`${engine} is missing or not executable`);
  }
  const polyglot = findPolyglot(o.polyglot);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'polyglot-check-'));
  const logFile = path.join(dir, 'polyglot.log');
  // No EngineName: polyglot then reports the engine's own id name, which
  // shows the UCI handshake went through.
  fs.writeFileSync(path.join(dir, 'engine.ini'), [
    '[PolyGlot]',
    `EngineDir = ${path.dirname(engine)}`,
    `EngineCommand = ${engine}`,
    'Book = false',
    'Resign = false',
    'Log = true',
    `LogFile = ${logFile}`,
    '',
    '[Engine]',
    'Hash = 16',
    '',
  ].join('\n'));

  const pg = new LineChild({ label: 'polyglot', cmd: polyglot, args: ['engine.ini'], cwd: dir });
  let moves = 0;
  let ok = false;
  try {
    pg.spawn();
    const features = await handshake(pg);
    const mv = features.usermove === '1' ? (m) => `usermove ${m}` : (m) => m;
    const name = (features.myname || '?').trim();

    const expectMove = async (chess, what) => {
      const t0 = Date.now();
      const { line } = await pg.waitFor((l) => /^(move\s|Illegal move|Error|tellusererror|resign|1-0|0-1|1\/2-1\/2)/.test(l),
        o.moveTimeout, `move (${what})`);
      if (!line.startsWith('move')) throw new Failure(`expected a move (${what}), got "${line}"`);
      const text = line.split(/\s+/)[1];
      const legal = chess.moves({ verbose: true });
      const hit = legal.find((m) => m.lan === text.toLowerCase().replace('=', ''));
      if (!hit) throw new Failure(`illegal move "${text}" (${what}) in ${chess.fen()}; legal: ${legal.map((m) => m.lan).join(' ')}`);
      chess.move(hit);
      moves++;
      return { move: hit, ms: Date.now() - t0 };
    };
    const ping = async (n) => {
      pg.send(`ping ${n}`);
      await pg.waitFor((l) => l.trim() === `pong ${n}`, 5000, `pong ${n}`);
    };
    // Our replies vary with the ply so the games do not repeat.
    const reply = (chess) => {
      const legal = chess.moves({ verbose: true });
      const m = legal[(chess.history().length * 7) % legal.length];
      chess.move(m);
      return m.lan;
    };
    const clocks = { own: 1000, opp: 1000 }; // centiseconds, 10 s each
    const sendTimes = () => {
      pg.send(`time ${Math.max(1, Math.round(clocks.own))}`);
      pg.send(`otim ${clocks.opp}`);
    };

    // 1. The engine plays black against our moves.
    {
      const chess = new Chess();
      pg.send('new');
      pg.send('easy');
      pg.send('post');
      pg.send('level 0 0:10 0');
      await ping(1);
      for (let i = 0; i < 6; i++) {
        const m = reply(chess);
        sendTimes();
        pg.send(mv(m));
        const { ms } = await expectMove(chess, `black, move ${i + 1}`);
        clocks.own -= ms / 10;
        if (clocks.own < 0) throw new Failure(`engine overran its 10 s clock as black by move ${i + 1}`);
      }
    }

    // 2. The engine plays white from the start.
    {
      const chess = new Chess();
      clocks.own = clocks.opp = 1000;
      pg.send('new');
      pg.send('level 0 0:10 0');
      await ping(2);
      sendTimes();
      pg.send('go');
      await expectMove(chess, 'white from the start');
      for (let i = 0; i < 3; i++) {
        const m = reply(chess);
        sendTimes();
        pg.send(mv(m));
        await expectMove(chess, `white, move ${i + 2}`);
      }
    }

    // 3. Set positions, each testing something the adapter has to carry over.
    const positions = [
      ['only legal move is to take the checking queen', '4k3/8/8/8/8/8/4q3/4K3 w - - 0 1'],
      ['black to move with castling and en passant rights', 'r3k2r/pppq1ppp/8/8/4Pp2/8/PPPQ1PPP/R3K2R b KQkq e3 0 1'],
      ['mate in one by promotion', '8/P7/8/8/8/8/8/k1K5 w - - 0 1'],
    ];
    const notes = [];
    for (const [what, fen] of positions) {
      const chess = new Chess(fen);
      pg.send('new');
      pg.send('force');
      pg.send(`setboard ${fen}`);
      pg.send('level 0 0:10 0');
      await ping(3);
      clocks.own = clocks.opp = 1000;
      sendTimes();
      pg.send('go');
      const { move } = await expectMove(chess, what);
      if (what.startsWith('mate')) notes.push(chess.isCheckmate() ? `found the mate ${move.lan}` : `missed the mate, played ${move.lan}`);
    }

    pg.send('quit');
    await new Promise((resolve) => {
      const until = Date.now() + 5000;
      const poll = () => (!groupAlive(pg.child) || Date.now() > until ? resolve() : setTimeout(poll, 50));
      poll();
    });
    if (groupAlive(pg.child)) throw new Failure('polyglot or the engine still running 5 s after quit');
    ok = true;
    // Velmor rejects commands that arrive mid-search; polyglot sending one
    // would not fail a move, but is worth knowing about.
    if (fs.existsSync(logFile)) {
      const rejected = fs.readFileSync(logFile, 'utf8').split('\n').filter((l) => /Engine->Adapter: Unexpected command/.test(l));
      if (rejected.length) {
        process.stdout.write(`polyglot check: warning: the engine rejected ${rejected.length} command(s):\n${rejected.slice(0, 10).join('\n')}\n`);
      }
    }
    process.stdout.write(`polyglot check: ok: ${name} through polyglot, ${moves} moves, all legal and in time` +
      `${notes.length ? ` (${notes.join('; ')})` : ''}\n`);
  } catch (e) {
    if (!(e instanceof Failure || e instanceof EngineFault)) throw e;
    const kind = e instanceof EngineFault ? `${e.kind}: ` : '';
    process.stdout.write(`polyglot check: FAILED: ${kind}${e.message}\n\n--- xboard side (> sent, < received):\n${pg.transcriptText()}`);
    if (fs.existsSync(logFile)) {
      const log = fs.readFileSync(logFile, 'utf8').split('\n');
      process.stdout.write(`--- polyglot log (last 60 lines of ${log.length}):\n${log.slice(-60).join('\n')}\n`);
    }
  } finally {
    reap(pg.child);
    if (!o.keep) fs.rmSync(dir, { recursive: true, force: true });
    else process.stdout.write(`polyglot check: files kept in ${dir}\n`);
  }
  process.exitCode = ok ? 0 : 1;
}

// Sends the xboard opening and collects the features up to done=1.
async function handshake(pg) {
  pg.send('xboard');
  pg.send('protover 2');
  const features = {};
  await pg.waitFor((l) => {
    if (!l.startsWith('feature ')) return false;
    for (const m of l.slice(8).matchAll(/(\w+)=("[^"]*"|\S+)/g)) features[m[1]] = m[2].replace(/^"|"$/g, '');
    return /\bdone=1\b/.test(l);
  }, 15000, 'feature done=1');
  return features;
}

main().catch((e) => {
  process.stderr.write(`polyglot check: ${e.stack || e}\n`);
  process.exit(2);
});
