'use strict';
// Velmor Studio: serves the page and its libraries, and runs one engine per
// WebSocket (one per tab), at most MAX_ENGINES at once.
//   node server.js [--open] [--no-open] [--check]
// --open: the browser opens the page once the server listens (the release's
// start scripts pass it); --check only tries the port, for make.

const NODE_MAJOR = Number(process.versions.node.split('.')[0]);
if (require.main === module && NODE_MAJOR < 18) {
  console.error(`studio: Velmor Studio needs Node.js 18 or newer; this is ${process.version}`);
  process.exit(1);
}

const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { WebSocketServer } = require('ws');
const { Session } = require('./lib/session');

const ROOT = __dirname;
const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};
// URL prefix -> folder; nothing outside these folders is served.
const MOUNTS = [
  ['/vendor/cm-chessboard/', path.join(ROOT, 'node_modules/cm-chessboard')],
  ['/', path.join(ROOT, 'public')],
];

function resolveStatic(urlPath) {
  if (urlPath === '/') urlPath = '/index.html';
  for (const [prefix, dir] of MOUNTS) {
    if (!urlPath.startsWith(prefix)) continue;
    let rel;
    try {
      rel = decodeURIComponent(urlPath.slice(prefix.length));
    } catch {
      return null;
    }
    const file = path.resolve(dir, rel);
    if (!file.startsWith(dir + path.sep) || !MIME[path.extname(file)]) return null;
    return file;
  }
  return null;
}

function createServer({ enginePath, maxEngines = 4, extraHosts = [], log = () => {} }) {
  const sessions = new Set();

  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const file = req.method === 'GET' ? resolveStatic(url.pathname) : null;
    if (!file) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      return res.end('not found\n');
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { 'content-type': 'text/plain' });
        return res.end('not found\n');
      }
      res.writeHead(200, { 'content-type': MIME[path.extname(file)], 'cache-control': 'no-cache' });
      res.end(body);
    });
  });

  // Only the page itself may open a socket: a page of another site that the
  // same browser shows has another Origin, and a name that was made to point
  // here (DNS rebinding) is not one of ours.
  const hostnames = new Set(['127.0.0.1', 'localhost', '[::1]', ...extraHosts]);
  const wss = new WebSocketServer({
    server,
    path: '/ws',
    maxPayload: 200 * 1024,
    verifyClient: ({ req }) => {
      const host = req.headers.host || '';
      const name = host.replace(/:\d+$/, '');
      return hostnames.has(name) && req.headers.origin === `http://${host}`;
    },
  });

  // The http server's errors (a busy port) reach the socket server too: the
  // one who listens reports them.
  wss.on('error', () => {});

  wss.on('connection', (ws) => {
    const send = (msg) => {
      if (ws.readyState === ws.OPEN) ws.send(JSON.stringify(msg));
    };
    if (sessions.size >= maxEngines) {
      send({ type: 'engine', ok: false, message: `At most ${maxEngines} Studio tabs can run an engine at once: close another tab and reload this one.` });
      ws.close(1013, 'too many engines');
      return;
    }
    const session = new Session(enginePath, send);
    sessions.add(session);
    log(`tab connected (${sessions.size} open)`);
    ws.on('message', (data) => {
      let msg;
      try {
        msg = JSON.parse(data.toString());
      } catch {
        return send({ type: 'error', where: 'request', message: 'not JSON' });
      }
      session.handle(msg).catch((err) => send({ type: 'error', where: 'server', message: err.message }));
    });
    ws.on('close', () => {
      session.close();
      sessions.delete(session);
      log(`tab closed (${sessions.size} open)`);
    });
    session.open().catch((err) => send({ type: 'error', where: 'server', message: err.message }));
  });

  return { server, sessions };
}

if (require.main === module) {
  const port = Number(process.env.PORT || 8080);
  const host = process.env.HOST || '127.0.0.1';
  // The engine beside the server (a release archive), else the tree's own build.
  const bundled = path.join(ROOT, process.platform === 'win32' ? 'velmor.exe' : 'velmor');
  const enginePath = path.resolve(process.env.VELMOR_ENGINE || (fs.existsSync(bundled) ? bundled : path.join(ROOT, '../build/release/velmor')));
  const args = process.argv.slice(2);
  const open = args.includes('--open') && !args.includes('--no-open');
  const maxEngines = Number(process.env.MAX_ENGINES || 4);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`studio: PORT must be a port number, not ${process.env.PORT}`);
    process.exit(2);
  }
  if (!fs.existsSync(enginePath)) console.error(`studio: warning: no engine at ${enginePath}; the page will say so (run make release)`);
  // One line that says what to do; --check only tries the port, for make.
  const cannotListen = (err) => {
    const other = port === 8080 ? 8081 : 8080;
    if (err.code === 'EADDRINUSE') return `studio: port ${port} on ${host} is in use (another Studio?): stop it, or choose another port, e.g. make studio PORT=${other}`;
    if (err.code === 'EACCES') return `studio: no permission to listen on ${host}:${port}: choose a port above 1023, e.g. make studio PORT=${other}`;
    return `studio: cannot listen on ${host}:${port}: ${err.message}`;
  };
  if (args.includes('--check')) {
    const probe = http.createServer();
    probe.on('error', (err) => {
      console.log(cannotListen(err));
      process.exit(1);
    });
    probe.listen(port, host, () => probe.close());
    return;
  }
  const { server, sessions } = createServer({ enginePath, maxEngines, extraHosts: [host], log: (m) => console.log(`studio: ${m}`) });
  server.on('error', (err) => {
    console.error(cannotListen(err));
    process.exit(1);
  });
  // Ctrl-C and kill end the engines and the server, and that is a normal end.
  const stop = () => {
    for (const session of sessions) session.close();
    server.close();
    server.closeAllConnections();
    console.log('studio: stopped');
    setTimeout(() => process.exit(0), 100);
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
  server.listen(port, host, () => {
    const a = server.address();
    const shown = a.family === 'IPv6' ? `[${a.address}]` : a.address;
    const page = `http://${shown}:${a.port}/`;
    console.log(`Velmor Studio: ${page}  (engine ${enginePath}; Ctrl-C stops it)`);
    if (open) openBrowser(page);
  });
}

module.exports = { createServer, resolveStatic };

// The system's way to open a page in the default browser; where there is
// none, the line above already named the address.
function openBrowser(page) {
  const [cmd, args] = process.platform === 'win32' ? ['cmd', ['/c', 'start', '""', page]]
    : process.platform === 'darwin' ? ['open', [page]] : ['xdg-open', [page]];
  const tell = () => console.log(`studio: open ${page} in your browser`);
  try {
    const p = spawn(cmd, args, { stdio: 'ignore', detached: true, windowsHide: true });
    p.on('error', tell);
    p.on('exit', (code) => { if (code) tell(); });
    p.unref();
  } catch {
    tell();
  }
}
