'use strict';
// How long "Why this score" takes to follow a position change: from a click
// on a move in the list to the table of that position drawn, with the board
// layer on, once with the analysis off and once on (its search is stopped and
// its bestmove awaited before each explain). Also the engine's own round trip
// for `explain squares`. Prints min, median and max in milliseconds.
//   node bench/why-latency.js [steps]     (from studio/, after make engine)

const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { createServer } = require('../server');
const { Engine } = require('../lib/engine');
const { parseExplain, explainData } = require('../lib/explain');

const ENGINE = path.resolve(__dirname, '../../build/release/velmor');
const GAME = '1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. Ng5 d5 5. exd5 Nxd5 6. Nxf7 Kxf7 7. Qf3+ Ke6 8. Nc3 Nb4 9. a3 Nxc2+ 10. Kd1 Nxa1';
const steps = Number(process.argv[2] || 40);

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (Debian\'s chromium package)');
}

function summary(name, ms) {
  const s = [...ms].sort((a, b) => a - b);
  const f = (v) => v.toFixed(1);
  console.log(`${name}: ${s.length} runs, min ${f(s[0])} ms, median ${f(s[Math.floor(s.length / 2)])} ms, max ${f(s[s.length - 1])} ms`);
}

async function main() {
  const engine = new Engine(ENGINE);
  await engine.start();
  await engine.configure({ 'Full UCI': true });
  const round = [];
  for (let i = 0; i < steps; i++) {
    const t = process.hrtime.bigint();
    explainData(parseExplain(await engine.diagnose(['position startpos moves e2e4 e7e5 g1f3 b8c6', 'explain squares'])));
    round.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  engine.close();
  summary('engine: explain squares, read and worked out', round);

  const s = createServer({ enginePath: ENGINE });
  await new Promise((r) => s.server.listen(0, '127.0.0.1', r));
  const browser = await chromium.launch({ executablePath: findChromium(), args: ['--headless', '--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(`http://127.0.0.1:${s.server.address().port}/`);
  await page.waitForFunction(() => /^\d+$/.test(document.getElementById('engine-pid').textContent));
  await page.fill('#pgn', GAME);
  await page.click('#pgn-load');
  await page.waitForSelector('body[data-ply="20"]');
  await page.check('#why');
  await page.selectOption('#why-layer', 'piece-square');
  for (const analysis of [false, true]) {
    await page.setChecked('#analyse', analysis);
    const ms = [];
    for (let i = 0; i < steps; i++) {
      const ply = 1 + ((i * 7) % 20);
      const current = Number(await page.getAttribute('body', 'data-ply'));
      const to = ply === current ? (ply % 20) + 1 : ply;
      // Timed in the page: the click, then the table of the new position.
      ms.push(await page.evaluate((p) => new Promise((resolve) => {
        const t = performance.now();
        const body = document.getElementById('why-body');
        const seen = new MutationObserver(() => {
          if (document.body.dataset.ply === String(p) && body.dataset.fen === document.body.dataset.fen) {
            seen.disconnect();
            resolve(performance.now() - t);
          }
        });
        seen.observe(body, { attributes: true, childList: true, subtree: true });
        document.querySelector(`#moves .move[data-ply="${p}"]`).click();
      }), to));
    }
    summary(`page: a click on a move to its table${analysis ? ', analysis on' : ''}`, ms);
  }
  await browser.close();
  for (const x of s.sessions) x.close();
  s.server.close();
}

main().then(() => process.exit(0), (err) => {
  console.error(err);
  process.exit(1);
});
