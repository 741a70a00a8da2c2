'use strict';
// The release's studio as a user starts it: the Linux archive unpacked in
// STUDIO_DIST_DIR (make test-studio-dist), its start script run from another
// folder, the page driven in Debian's chromium, and Ctrl-C.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { Chess } = require('chess.js');

const DIR = process.env.STUDIO_DIST_DIR;
const CHROMIUM_FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const p = path.join(dir, 'chromium');
    try {
      fs.accessSync(p, fs.constants.X_OK);
      return p;
    } catch {}
  }
  return null;
}

test('the unpacked archive: its start script serves the page with its own engine; a move gets a reply; Ctrl-C stops it', { timeout: 90000 }, async (t) => {
  assert.ok(DIR && fs.existsSync(path.join(DIR, 'velmor-studio')), `STUDIO_DIST_DIR (${DIR}) holds no unpacked studio archive`);
  const chromiumPath = findChromium();
  if (!chromiumPath) return t.skip('no chromium on PATH');
  for (const f of ['README.txt', 'LICENSE', 'velmor', 'server.js', 'public/index.html', 'node_modules/ws/package.json']) {
    assert.ok(fs.existsSync(path.join(DIR, f)), `${f} in the archive`);
  }
  assert.ok(!fs.existsSync(path.join(DIR, 'node_modules/playwright-core')), 'no test tools in the archive');

  // From another folder, as a user might start it; sh, as run bits may be lost.
  const server = spawn('sh', [path.join(DIR, 'velmor-studio'), '--no-open'], {
    cwd: os.tmpdir(),
    env: { ...process.env, PORT: '0', HOST: '127.0.0.1', VELMOR_ENGINE: '' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  server.stdout.on('data', (d) => { out += d; });
  server.stderr.on('data', (d) => { out += d; });
  const exited = new Promise((resolve) => server.on('exit', (code) => resolve(code)));
  const { chromium } = require('playwright-core');
  let browser;
  try {
    const end = Date.now() + 15000;
    while (!/Ctrl-C stops it/.test(out)) {
      if (Date.now() > end || server.exitCode !== null) assert.fail(`the server did not start: ${out}`);
      await new Promise((r) => setTimeout(r, 50));
    }
    const [, url, engine] = /Velmor Studio: (http:\S+)\s+\(engine (.*?); Ctrl-C/.exec(out);
    assert.equal(engine, path.join(fs.realpathSync(DIR), 'velmor'), 'the archive\'s own engine');

    browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: CHROMIUM_FLAGS });
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    page.setDefaultTimeout(15000);
    await page.goto(url);
    await page.waitForFunction(() => /^\d+$/.test(document.getElementById('engine-pid').textContent));
    const pid = Number(await page.textContent('#engine-pid'));
    assert.equal(fs.realpathSync(`/proc/${pid}/exe`), path.join(fs.realpathSync(DIR), 'velmor'));
    await page.fill('#depth', '3');
    await page.click('#new');
    await page.waitForSelector('#status:has-text("Your move")');
    await page.locator('#board rect[data-square="e2"]').click();
    await page.locator('#board rect[data-square="e4"]').click();
    await page.waitForSelector('body[data-ply="2"]');
    const c = new Chess();
    c.move('e4');
    assert.ok(c.moves({ verbose: true }).map((m) => m.after).includes(await page.getAttribute('body', 'data-fen')), 'a legal reply');
    await browser.close();
    browser = null;
    server.kill('SIGINT');
    assert.equal(await exited, 0, out);
    assert.match(out, /studio: stopped\n$/);
  } finally {
    if (browser) await browser.close();
    if (server.exitCode === null) server.kill('SIGKILL');
  }
});
