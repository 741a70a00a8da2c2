'use strict';
// A tab's session with the real engine and with scripted ones: what the page
// is told when the engine answers, plays an illegal move, dies or is missing.

const { test } = require('node:test');
const assert = require('node:assert/strict');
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

test('real engine: Velmor moves first as White, overlays wait for the position on the board', { skip: !require('node:fs').existsSync(ENGINE) && 'no engine build' }, async () => {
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
