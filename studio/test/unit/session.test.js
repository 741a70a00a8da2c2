'use strict';
// A tab's session with the real engine and with scripted ones: what the page
// is told when the engine answers, plays an illegal move, dies or is missing.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Chess } = require('chess.js');
const { Session } = require('../../lib/session');

const ENGINE = path.resolve(__dirname, '../../../build/release/velmor');
const FAKE = path.join(__dirname, '../fixtures/fake-engine.js');

// A session whose messages can be awaited: next(pred) resolves with the first
// message, already received or still to come, that matches.
function harness(enginePath) {
  const messages = [];
  const waiters = [];
  const session = new Session(enginePath, (m) => {
    messages.push(m);
    for (const w of waiters.slice()) {
      if (w.pred(m)) {
        waiters.splice(waiters.indexOf(w), 1);
        clearTimeout(w.timer);
        w.resolve(m);
      }
    }
  });
  const next = (pred, what = 'a message') => {
    const seen = messages.find(pred);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const w = { pred, resolve };
      w.timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), 10000);
      waiters.push(w);
    });
  };
  return { session, messages, next };
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

test('real engine: Velmor moves first as White, overlays wait for the position on the board', { skip: !fs.existsSync(ENGINE) && 'no engine build' }, async () => {
  const { session, messages, next } = harness(ENGINE);
  await session.open();
  const { pid } = await next((m) => m.type === 'engine' && m.ok, 'the engine');
  await session.handle({ type: 'new', settings: { color: 'b', mode: 'depth', depth: 2 } });
  const st = await next((m) => m.type === 'state' && m.ply === 1, 'Velmor\'s move');
  assert.ok(new Chess().moves({ verbose: true }).some((m) => m.lan === st.uci[0]));
  assert.ok(st.legal.length > 0 && st.scores.length === 1);
  assert.ok(messages.some((m) => m.type === 'info' && m.depth === 2 && m.pvSan.length > 0));

  const before = messages.length;
  await session.handle({ type: 'inspect', kind: 'attacks', ply: 0 }); // a position the page no longer shows
  assert.equal(messages.length, before);
  await session.handle({ type: 'inspect', kind: 'hung', ply: 1 });
  const hung = await next((m) => m.type === 'inspect' && m.kind === 'hung');
  assert.equal(hung.data.side, 'black');
  assert.equal(hung.data.value, 0);
  await session.handle({ type: 'inspect', kind: 'evasions', ply: 1 });
  assert.deepEqual((await next((m) => m.type === 'inspect' && m.kind === 'evasions')).data, { inCheck: false, moves: [] });

  // Take back: Velmor's first move goes too, and it plays again.
  messages.length = 0;
  await session.handle({ type: 'undo' });
  await next((m) => m.type === 'state' && m.ply === 0 && m.thinking, 'the take-back');
  await next((m) => m.type === 'state' && m.ply === 1, 'the new reply');
  session.close();
  const end = Date.now() + 5000;
  while (alive(pid) && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
  assert.ok(!alive(pid), 'the engine ends with its session');
});

test('real engine: the explanation of the position shown; why a blunder lost, from the ends of the review\'s lines', { skip: !fs.existsSync(ENGINE) && 'no engine build' }, async () => {
  const { session, messages, next } = harness(ENGINE);
  await session.open();
  await next((m) => m.type === 'engine' && m.ok, 'the engine');
  await session.handle({ type: 'pgn', pgn: '1. e4 e5 2. Ba6 bxa6' });
  const before = messages.length;
  await session.handle({ type: 'inspect', kind: 'explain', ply: 3 }); // not the position shown
  assert.equal(messages.length, before);
  await session.handle({ type: 'inspect', kind: 'explain', ply: 4 });
  const x = await next((m) => m.type === 'inspect' && m.kind === 'explain', 'the explanation');
  assert.equal(x.fen, 'rnbqkbnr/p1pp1ppp/p7/4p3/4P3/8/PPPP1PPP/RNBQK1NR w KQkq - 0 3');
  assert.equal(x.data.turn, 'w');
  // A bishop for a pawn down.
  const material = x.data.steps.find((s) => s.name === 'pieces').parts.find((p) => p.name === 'material');
  assert.deepEqual([material.w.mg, material.b.mg], [3100, 3430]);
  assert.ok(x.data.scoreWhite < -150, `White's score ${x.data.scoreWhite}`);
  session.handle({ type: 'review', movetime: 100 });
  const done = await next((m) => m.type === 'state' && m.review && !m.review.running, 'the review');
  const ba6 = done.review.moves[2];
  assert.equal(ba6.kind, 'blunder');
  // The bishop lost in the line, or, where Velmor's line after it is empty, hanging at its end.
  assert.match(ba6.why.sentence, /^(loses material: pieces -[34]\.\d|the bishop on a6 falls)/);
  assert.match(ba6.why.compared, /^after 2\.Ba6 \S+.* against after 2\.(?!Ba6)\S+/);
  assert.match(done.pgn, /Blunder\. \S+ was best\. (Loses material: pieces -[34]\.\d|The bishop on a6 falls)[^}]*\. Compared after 2\.Ba6/);
  session.close();
});

test('scripted engines: an illegal move ends the game, a death and a missing binary are reported', async () => {
  const cases = [
    ['illegal', FAKE, (m) => m.type === 'state' && m.status.over && /illegal move: e2e5/.test(m.status.reason)],
    ['die', FAKE, (m) => m.type === 'engine' && !m.ok && /stopped unexpectedly \(exit code 3\)/.test(m.message)],
    ['missing', path.join(__dirname, 'no-such-engine'), (m) => m.type === 'engine' && !m.ok && /missing/.test(m.message)],
  ];
  for (const [mode, enginePath, expect] of cases) {
    process.env.FAKE_ENGINE = mode;
    const { session, next } = harness(enginePath);
    await session.open();
    await session.handle({ type: 'new', settings: { color: 'b', mode: 'depth', depth: 1 } });
    await next(expect, mode);
    // The session still answers: a bad request gets its message.
    await session.handle({ type: 'new', settings: { color: 'w', mode: 'depth', depth: 1 }, fen: 'nonsense' });
    await next((m) => m.type === 'error' && m.where === 'fen', `${mode}: the FEN error`);
    session.close();
  }
  delete process.env.FAKE_ENGINE;
});

// A session with the scripted standard UCI engine; sent() reads what it was sent.
async function standardSession(t, scores = {}) {
  const log = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'studio-fake-')), 'sent.log');
  Object.assign(process.env, { FAKE_ENGINE: 'standard', FAKE_LOG: log, FAKE_SCORES: JSON.stringify(scores) });
  const h = harness(FAKE);
  t.after(() => h.session.close());
  await h.session.open();
  for (const k of ['FAKE_ENGINE', 'FAKE_LOG', 'FAKE_SCORES']) delete process.env[k];
  const engine = await h.next((m) => m.type === 'engine' && m.ok, 'the engine');
  const sent = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);
  const until = async (what, fn) => {
    const end = Date.now() + 10000;
    while (!fn()) {
      if (Date.now() > end) assert.fail(`timed out waiting for ${what}; sent: ${sent().join(' | ')}`);
      await new Promise((r) => setTimeout(r, 10));
    }
  };
  return { ...h, engine, sent, until };
}

test('analysis: MultiPV lines of the position shown in White\'s view, stopped before the position changes', async (t) => {
  const { session, messages, next, sent, until } = await standardSession(t);
  assert.ok(sent().includes('setoption name Full UCI value true'));
  await session.handle({ type: 'pgn', pgn: '1. e4' });
  await session.handle({ type: 'analysis', on: true, lines: 3 });
  // Black to move: the engine's +30 for the side to move is White's -0.30.
  const a = await next((m) => m.type === 'analysis' && m.ply === 1 && m.lines.length === 3, 'three lines');
  assert.deepEqual(a.lines.map((l) => l.scoreText), ['-0.30', '-0.20', '-0.10']);
  assert.deepEqual(a.lines[0].pvSan, ['e5', 'Nf3']);
  await session.handle({ type: 'goto', ply: 0 });
  await next((m) => m.type === 'analysis' && m.ply === 0 && m.lines.length === 3, 'the start position\'s lines');
  // An overlay stops the search for its diagnostic and starts it again.
  messages.length = 0;
  await session.handle({ type: 'inspect', kind: 'captures', ply: 0 });
  await next((m) => m.type === 'inspect' && m.kind === 'captures', 'the overlay');
  await next((m) => m.type === 'analysis' && m.ply === 0, 'the analysis again');
  // So does the explanation; an engine without explain gets a word, not a table.
  messages.length = 0;
  await session.handle({ type: 'inspect', kind: 'explain', ply: 0 });
  assert.match((await next((m) => m.type === 'inspect' && m.kind === 'explain', 'the explanation')).unavailable, /explain: no answer/);
  await next((m) => m.type === 'analysis' && m.ply === 0, 'the analysis after the explanation');
  await session.handle({ type: 'analysis', on: true, lines: 1 });
  await next((m) => m.type === 'analysis' && m.lines.length === 1, 'one line');
  await session.handle({ type: 'analysis', on: false, lines: 1 });
  await until('the last stop', () => sent().filter((l) => l === 'stop').length === sent().filter((l) => l === 'go infinite').length);
  // Every search is stopped before anything else is sent.
  const lines = sent();
  lines.forEach((l, i) => {
    if (l === 'go infinite') assert.equal(lines[i + 1], 'stop', `line ${i + 1} after go infinite: ${lines.slice(i, i + 3).join(' | ')}`);
  });
  assert.deepEqual(lines.filter((l) => l.startsWith('setoption name MultiPV')), ['setoption name MultiPV value 3', 'setoption name MultiPV value 1']);
  assert.ok(lines.indexOf('captures') > lines.indexOf('position startpos'));
  assert.ok(lines.includes('explain squares'));
  for (const [msg, re] of [[{ lines: 6, on: true }, /lines must be a whole number from 1 to 5/], [{ lines: '3\nquit', on: true }, /lines/]]) {
    await session.handle({ type: 'analysis', ...msg });
    assert.match((await next((m) => m.type === 'error' && m.where === 'analysis')).message, re);
    messages.length = 0;
  }
  session.close();
});

test('review: every position searched in turn, the marks, the annotated PGN; a cancel stops it', async (t) => {
  // The side to move is +30, but after 2. Qh5 Black (to move) is +400.
  const { session, messages, next, sent, until } = await standardSession(t, { 3: 400 });
  await session.handle({ type: 'pgn', pgn: '1. e4 e5 2. Qh5 Nc6' });
  session.handle({ type: 'review', movetime: 20 }); // resolves when the review ends
  const done = await next((m) => m.type === 'state' && m.review && !m.review.running, 'the review');
  assert.deepEqual(messages.filter((m) => m.type === 'review').map((m) => m.done), [1, 2, 3, 4, 5]);
  assert.deepEqual(sent().filter((l) => l.startsWith('go')), Array(5).fill('go movetime 20'));
  assert.deepEqual(done.review.evals.map((e) => e.text), ['+0.30', '-0.30', '+0.30', '-4.00', '+0.30']);
  assert.deepEqual(done.review.moves.map((m) => m.mark), ['', '', '??', '??']);
  assert.deepEqual(done.review.counts.w, { inaccuracy: 0, mistake: 0, blunder: 1 });
  assert.deepEqual(done.review.moves[1].loss, 0); // the engine's own move
  assert.match(done.pgn, /2\. Qh5\?\? \{\[%eval -4\.00\] Blunder\.\}/);
  // Without explain a marked move has no why, and says so; it still names
  // its lines, as far as they are legal (the scripted better move is not).
  assert.match(done.review.moves[2].why.unavailable, /no answer/);
  assert.equal(done.review.moves[2].why.compared, 'after 2.Qh5 against the position before it');

  messages.length = 0;
  session.handle({ type: 'review', movetime: 5000 });
  await next((m) => m.type === 'state' && m.review && m.review.running, 'the second review');
  await until('its first search', () => sent().filter((l) => l === 'go movetime 5000').length === 1);
  await session.handle({ type: 'review-cancel' });
  await until('the stop', () => sent()[sent().length - 1] === 'stop');
  // The finished review stays.
  const st = await next((m) => m.type === 'state' && m.review && !m.review.running, 'the state after the cancel');
  assert.equal(st.review.movetime, 20);
  assert.equal(st.mode, 'analysis');
  for (const [movetime, re] of [[19, /movetime must be a whole number from 20 to 10000/], ['20 depth 99', /movetime/]]) {
    await session.handle({ type: 'review', movetime });
    assert.match((await next((m) => m.type === 'error' && m.where === 'review' && re.test(m.message), 'the error')).message, re);
  }
  session.close();
});

test('play: a level and the clock with increments reach the engine, its range decides; play from a position shown', async (t) => {
  const { session, engine, messages, next, sent, until } = await standardSession(t);
  assert.deepEqual(engine.elo, { min: 1320, max: 2850, default: 1500 });
  await session.handle({ type: 'new', settings: { color: 'w', mode: 'clock', minutes: 1, increment: 2, elo: 2851 } });
  assert.match((await next((m) => m.type === 'error' && m.where === 'settings')).message, /elo must be a whole number from 1320 to 2850/);
  await session.handle({ type: 'new', settings: { color: 'w', mode: 'clock', minutes: 1, increment: 2, elo: 1400, name: 'Ann' } });
  await session.handle({ type: 'move', uci: 'e2e4' });
  const st = await next((m) => m.type === 'state' && m.length === 2, 'the reply');
  assert.equal(st.history[1], 'e5');
  // The names: the user's, and the engine's own (id name) with its level.
  assert.match(st.pgn, /\[White "Ann"\]\n\[Black "Fake \(level 1400\)"\]\n\[Result "\*"\]\n\[TimeControl "60\+2"\]/);
  assert.deepEqual(st.tags.slice(4, 6), [['White', 'Ann'], ['Black', 'Fake (level 1400)']]);
  await until('the search', () => sent().some((l) => l.startsWith('go ')));
  const lines = sent();
  const go = lines.find((l) => l.startsWith('go '));
  assert.match(go, /^go wtime \d+ btime 60000 winc 2000 binc 2000$/);
  const at = (l) => lines.indexOf(l);
  assert.ok(at('setoption name UCI_LimitStrength value true') >= 0 && at('setoption name UCI_Elo value 1400') < at(go));
  assert.ok(at('ucinewgame') >= 0 && at('ucinewgame') < at(go));

  // Errors and states name the request they answer: the page clears an error
  // once a later request went through.
  await session.handle({ type: 'setup', fen: '8/8/8/8/8/8/8/8 w - - 0 1', id: 7 });
  assert.deepEqual(await next((m) => m.type === 'error' && m.where === 'fen'), { type: 'error', where: 'fen', message: 'Invalid FEN: missing white king', request: 7 });
  await session.handle({ type: 'setup', fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1', id: 8 });
  const setUp = await next((m) => m.type === 'state' && m.request === 8);
  assert.equal(setUp.mode, 'analysis');
  assert.equal(setUp.fen, '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1');

  // Play from a position of a loaded game: the later moves go, Velmor answers.
  messages.length = 0;
  await session.handle({ type: 'pgn', pgn: '1. d4 d5 2. c4 e6' });
  await session.handle({ type: 'goto', ply: 1 });
  await session.handle({ type: 'play', settings: { color: 'w', mode: 'depth', depth: 1 } });
  const from = await next((m) => m.type === 'state' && m.mode === 'play' && m.length === 2 && m.history[1] === 'e5', 'Velmor\'s answer from there');
  assert.deepEqual(from.history, ['d4', 'e5']);
  assert.equal(from.ply, 2);
  session.close();
});
