#!/usr/bin/env node
'use strict';
// A scripted UCI engine for testing the runner: plays legal moves, and on its
// Nth search misbehaves in the way asked for.
//   node fake_engine.js [fault=KIND] [at=N] [think=MS] [record=FILE] [banner]
// KIND: illegal, nomove, crash, hang, slow, garbled, nostart

const fs = require('node:fs');
const { Chess } = require('chess.js');

const opt = { fault: null, at: 1, think: 5, record: null, banner: false };
for (const a of process.argv.slice(2)) {
  const [k, v] = a.split('=');
  if (k === 'banner') opt.banner = true;
  else if (k === 'at' || k === 'think') opt[k] = Number(v);
  else opt[k] = v;
}

const out = (s) => process.stdout.write(s + '\n');
if (opt.banner) out('\n\t Fake 1.0 \n');
if (opt.fault === 'nostart') process.exit(4);

let chess = new Chess();
let searches = 0;
let pending = null; // timer of a search in progress
let pendingMove = null;

function finish() {
  if (!pending) return;
  clearTimeout(pending);
  pending = null;
  out(`bestmove ${pendingMove} `);
}

function go(line) {
  if (opt.record) fs.appendFileSync(opt.record, line + '\n');
  searches++;
  const legal = chess.moves({ verbose: true });
  // A fixed pick so that games are repeatable.
  const pick = legal[(searches * 7) % legal.length].lan;
  const now = searches === opt.at ? opt.fault : null;
  switch (now) {
    case 'crash': process.exit(3); break;
    case 'hang': pending = 'hung'; return;
    case 'illegal': out('bestmove e1e5'); return;
    case 'nomove': out('bestmove a1a1 '); return;
    case 'garbled': out('bestmove ??'); return;
    case 'slow': {
      const t = / wtime (\d+)/.exec(line);
      const b = / btime (\d+)/.exec(line);
      const mine = chess.turn() === 'w' ? t : b;
      pendingMove = pick;
      pending = setTimeout(finish, Number(mine[1]) + 400);
      return;
    }
    default:
      pendingMove = pick;
      out(`info depth 3 score cp 12 time 1 nodes 10 pv ${pick}`);
      pending = setTimeout(finish, opt.think);
  }
}

let buf = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => {
  buf += chunk;
  let i;
  while ((i = buf.indexOf('\n')) >= 0) {
    const line = buf.slice(0, i).trim();
    buf = buf.slice(i + 1);
    handle(line);
  }
});
process.stdin.on('end', () => process.exit(1));

function handle(line) {
  if (pending === 'hung') return; // deaf to everything, stop included
  if (line === 'uci') {
    out('id name Fake 1.0 ');
    out('id author nobody');
    out('uciok');
  } else if (line === 'isready') out('readyok');
  else if (line === 'quit') process.exit(0);
  else if (line === 'stop') finish();
  else if (line.startsWith('position')) {
    const t = line.split(/\s+/);
    chess = new Chess();
    const mi = t.indexOf('moves');
    if (mi > 0) for (const m of t.slice(mi + 1)) chess.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
  } else if (line.startsWith('go')) go(line);
}
