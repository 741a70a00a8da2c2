#!/usr/bin/env node
'use strict';
// Scores the end position of each opening line with Debian's stockfish, so
// that an opening set for long plans can be kept level: prints every line
// with its score from White's side, and with --keep FILE writes the lines
// within --max centipawns to FILE, each with its score as a comment.
//   node openings_eval.js [--depth 16] [--max 60] [--jobs 4] [--engine PATH] [--keep FILE] OPENINGS

const fs = require('node:fs');
const path = require('node:path');
const { UciEngine } = require('./lib/uci');
const { loadOpenings } = require('./lib/openings');

const REPO = path.resolve(__dirname, '..', '..');

function parseArgs(argv) {
  const o = { depth: 16, max: 60, jobs: 4, engine: '/usr/games/stockfish', keep: null, file: null };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const key = { '--depth': 'depth', '--max': 'max', '--jobs': 'jobs', '--engine': 'engine', '--keep': 'keep' }[a];
    if (key) {
      o[key] = ['depth', 'max', 'jobs'].includes(key) ? Number(argv[++i]) : argv[++i];
    } else if (!a.startsWith('--') && !o.file) o.file = path.resolve(REPO, a);
    else {
      process.stderr.write(`openings_eval: unknown argument ${a}\n`);
      process.exit(2);
    }
  }
  if (!o.file) {
    process.stderr.write('usage: node openings_eval.js [--depth N] [--max CP] [--jobs N] [--engine PATH] [--keep FILE] OPENINGS\n');
    process.exit(2);
  }
  return o;
}

// White's score in centipawns after the line (a mate counts as 10000).
async function score(engine, line, depth) {
  const { elapsedMs } = await engine.search(`position startpos moves ${line.uci.join(' ')}`, `go depth ${depth}`, 600000, 5000);
  const info = engine.lastInfo || {};
  const cp = info.mate !== undefined ? Math.sign(info.mate) * 10000 : info.cp;
  return { cp: line.uci.length % 2 ? -cp : cp, ms: elapsedMs };
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const lines = loadOpenings(o.file);
  const scores = new Array(lines.length);
  let next = 0;
  const worker = async () => {
    const e = new UciEngine({ label: 'sf', cmd: o.engine, options: [['Threads', '1'], ['Hash', '64']] });
    await e.start();
    for (let i = next++; i < lines.length; i = next++) {
      await e.newGame();
      scores[i] = await score(e, lines[i], o.depth);
    }
    await e.quit();
  };
  await Promise.all(Array.from({ length: Math.max(1, o.jobs) }, worker));
  const fmt = (cp) => `${cp >= 0 ? '+' : ''}${cp}`;
  const kept = [];
  lines.forEach((l, i) => {
    const ok = Math.abs(scores[i].cp) <= o.max;
    process.stdout.write(`${ok ? ' ' : '!'} ${fmt(scores[i].cp).padStart(6)}  ${l.name}: ${l.san.join(' ')}\n`);
    if (ok) kept.push(`${l.name}: ${l.san.join(' ')}  # ${fmt(scores[i].cp)}`);
  });
  process.stdout.write(`openings_eval: ${kept.length} of ${lines.length} lines within ${o.max} cp at depth ${o.depth}\n`);
  if (o.keep) fs.writeFileSync(path.resolve(REPO, o.keep), kept.join('\n') + '\n');
}

main().catch((e) => {
  process.stderr.write(`openings_eval: ${e.stack || e}\n`);
  process.exit(1);
});
