'use strict';
// The server's edges: which files it serves, which sockets it accepts, and
// how many engines it runs at once.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawn } = require('node:child_process');
const WebSocket = require('ws');
const { createServer, resolveStatic } = require('../../server');

const FAKE = path.join(__dirname, '../fixtures/fake-engine.js');
const ROOT = path.resolve(__dirname, '../..');

test('static files: the page and the board library, nothing else', () => {
  const cases = [
    ['/', path.join(ROOT, 'public/index.html')],
    ['/app.js', path.join(ROOT, 'public/app.js')],
    ['/vendor/cm-chessboard/src/Chessboard.js', path.join(ROOT, 'node_modules/cm-chessboard/src/Chessboard.js')],
    ['/vendor/cm-chessboard/assets/pieces/standard.svg', path.join(ROOT, 'node_modules/cm-chessboard/assets/pieces/standard.svg')],
    ['/../server.js', null],
    ['/vendor/cm-chessboard/../../server.js', null],
    ['/vendor/cm-chessboard/%2e%2e/%2e%2e/server.js', null],
    ['/vendor/cm-chessboard/package.json', null], // not a served kind of file
    ['/%E0%A4%A', null],
    ['/public', null],
  ];
  for (const [url, file] of cases) assert.equal(resolveStatic(url), file, url);
});

function connect(port, headers) {
  return new Promise((resolve) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/ws`, { headers });
    const got = [];
    ws.on('message', (d) => got.push(JSON.parse(d)));
    ws.on('unexpected-response', (req, res) => resolve({ status: res.statusCode }));
    ws.on('open', () => resolve({ ws, got }));
    ws.on('error', () => {});
  });
}

async function until(fn, ms = 5000) {
  const end = Date.now() + ms;
  while (!fn()) {
    if (Date.now() > end) assert.fail('timed out');
    await new Promise((r) => setTimeout(r, 20));
  }
}

test('sockets: only from the page itself, and at most maxEngines at once', async () => {
  const { server, sessions } = createServer({ enginePath: FAKE, maxEngines: 2 });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const port = server.address().port;
  const own = { origin: `http://127.0.0.1:${port}` };
  try {
    const refused = [
      { origin: 'http://evil.example' },
      { origin: `http://evil.example:${port}`, host: `evil.example:${port}` }, // a name rebound to 127.0.0.1
      {},
    ];
    for (const headers of refused) assert.equal((await connect(port, headers)).status, 401, JSON.stringify(headers));

    const a = await connect(port, own);
    const b = await connect(port, own);
    await until(() => a.got.some((m) => m.type === 'engine' && m.ok) && b.got.some((m) => m.type === 'engine' && m.ok));
    const c = await connect(port, own);
    await new Promise((r) => c.ws.on('close', r));
    assert.match(c.got[0].message, /At most 2 Studio tabs/);
    assert.equal(sessions.size, 2);
    // A tab that closes frees its place.
    a.ws.close();
    await until(() => sessions.size === 1);
    const d = await connect(port, own);
    await until(() => d.got.some((m) => m.type === 'engine' && m.ok));
    for (const x of [b, d]) x.ws.close();
    await until(() => sessions.size === 0);
  } finally {
    server.closeAllConnections();
    server.close();
  }
});

// server.js as make runs it: its output and exit status.
function runServer(env, { argv = [], untilLine = null, signal = null } = {}) {
  return new Promise((resolve) => {
    const p = spawn(process.execPath, [path.join(ROOT, 'server.js'), ...argv], {
      env: { ...process.env, HOST: '127.0.0.1', VELMOR_ENGINE: FAKE, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let sent = false;
    const take = (d) => {
      out += d;
      if (untilLine && untilLine.test(out) && signal && !sent) sent = p.kill(signal);
    };
    p.stdout.on('data', take);
    p.stderr.on('data', take);
    p.on('exit', (code) => resolve({ code, lines: out.split('\n').filter(Boolean) }));
  });
}

test('a busy port is one line and a failure; Ctrl-C is a clean end', async () => {
  const blocker = require('node:net').createServer();
  await new Promise((r) => blocker.listen(0, '127.0.0.1', r));
  const busy = String(blocker.address().port);
  try {
    for (const argv of [[], ['--check']]) {
      const r = await runServer({ PORT: busy }, { argv });
      assert.equal(r.code, 1, argv.join(' '));
      assert.deepEqual(r.lines, [`studio: port ${busy} on 127.0.0.1 is in use (another Studio?): stop it, or choose another port, e.g. make studio PORT=8080`]);
    }
  } finally {
    blocker.close();
  }
  const free = await runServer({ PORT: '0' }, { argv: ['--check'] });
  assert.deepEqual(free, { code: 0, lines: [] });
  const r = await runServer({ PORT: '0' }, { untilLine: /Ctrl-C stops it/, signal: 'SIGINT' });
  assert.equal(r.code, 0);
  assert.match(r.lines[0], /^Velmor Studio: http:\/\/127\.0\.0\.1:\d+\//);
  assert.equal(r.lines[r.lines.length - 1], 'studio: stopped');
});
