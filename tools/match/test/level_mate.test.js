'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Chess } = require('chess.js');
const { tmp, fake } = require('./helpers');

const LEVEL_MATE = path.join(__dirname, '..', 'level_mate.js');
const LEVELS = 'offer=Full+UCI:check,UCI_LimitStrength:check,UCI_Elo:spin:800:1800';

function levelMate(dir, attacker, defender, positions, extra = []) {
  const file = path.join(dir, 'mates.txt');
  fs.writeFileSync(file, positions.map(([name, fen]) => `${name}: ${fen}\n`).join(''));
  const r = spawnSync(process.execPath, [LEVEL_MATE, '--engine', attacker, '--defender', defender, '--positions', file,
    '--tc', '2+0.05', '--out', path.join(dir, 'out'), '--quiet', ...extra], { encoding: 'utf8', timeout: 120000 });
  const out = path.join(dir, 'out');
  const read = (ext) => {
    const f = fs.existsSync(out) && fs.readdirSync(out).find((n) => n.endsWith(ext));
    return f ? fs.readFileSync(path.join(out, f), 'utf8') : '';
  };
  return { status: r.status, stdout: r.stdout, stderr: r.stderr, pgn: read('.pgn'), md: read('.md') };
}

// The scripted engine mates in one whenever it can, and otherwise wanders.
const MATE_WHITE = ['white mates', '6k1/8/6K1/8/8/8/8/R7 w - - 0 1'];
const MATE_BLACK = ['black mates', 'r7/8/8/8/8/6k1/8/6K1 b - - 0 1'];
const WANDER = ['wanders', '8/8/8/4k3/8/8/8/R3K3 w - - 0 1'];

test('a mate at every level passes; the games read back from their FEN, black\'s first move as 1...', () => {
  const d = tmp();
  const input = path.join(d, 'attacker.in');
  const r = levelMate(d, fake(d, 'Att', `${LEVELS} input=${input}`), fake(d, 'Def', ''), [MATE_WHITE, MATE_BLACK],
    ['--levels', '800,1300']);
  assert.strictEqual(r.status, 0, r.stdout + r.stderr);
  assert.match(r.stdout, /level-mate: 4 of 4 games mated within 50 moves \(2\+0\.05\); 800 2\/2, 1300 2\/2; faults 0/);
  assert.match(r.md, /\| white mates \| 1 \| 1 \|/);
  assert.match(r.md, /\| mated \| 2\/2 \| 2\/2 \|/);
  // the attacker plays at each level with Full UCI; the defender is sent no level
  const sent = fs.readFileSync(input, 'utf8');
  for (const l of ['setoption name Full UCI value true', 'setoption name UCI_LimitStrength value true',
    'setoption name UCI_Elo value 800', 'setoption name UCI_Elo value 1300', `position fen ${MATE_BLACK[1]}`]) {
    assert.ok(sent.includes(l), `${l} in\n${sent}`);
  }
  const games = r.pgn.split(/\n(?=\[Event )/).filter((g) => g.trim());
  assert.strictEqual(games.length, 4);
  for (const g of games) {
    const c = new Chess();
    c.loadPgn(g);
    assert.ok(c.isCheckmate(), g);
  }
  assert.ok(games.some((g) => /\n1\.\.\. Ra1#/.test(g)), r.pgn);
  assert.ok(games.some((g) => /\n1\. Ra8#/.test(g)), r.pgn);
});

test('a game that is no mate fails the run and says why', () => {
  const d = tmp();
  const r = levelMate(d, fake(d, 'Att', LEVELS), fake(d, 'Def', ''), [MATE_WHITE, WANDER], ['--levels', '800']);
  assert.strictEqual(r.status, 1, r.stdout + r.stderr);
  assert.match(r.stdout, /level-mate: 1 of 2 games mated/);
  assert.match(r.md, /\| wanders \| x \((50 moves|repetition|stalemate|piece lost)\) \|/);
});

test('an attacker without levels, or a position that is no lone-king ending, stops the run before any game', () => {
  const d = tmp();
  const r = levelMate(d, fake(d, 'Att', 'offer=Full+UCI:check'), fake(d, 'Def', ''), [MATE_WHITE], ['--levels', '800']);
  assert.strictEqual(r.status, 2);
  assert.match(r.stderr, /no option "UCI_LimitStrength"/);
  for (const fen of ['6k1/8/6K1/8/8/8/8/R6r w - - 0 1', '6k1/8/6K1/8/8/8/8/R7 b - - 0 1', 'startpos']) {
    const e = levelMate(d, fake(d, 'Att', LEVELS), fake(d, 'Def', ''), [['bad', fen]]);
    assert.strictEqual(e.status, 2, fen);
    assert.match(e.stderr, /mates\.txt:1:/, fen);
  }
});
