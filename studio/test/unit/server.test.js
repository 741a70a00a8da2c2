'use strict';
// The server's edges: which files it serves, which sockets it accepts, and
// how many engines it runs at once.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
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
