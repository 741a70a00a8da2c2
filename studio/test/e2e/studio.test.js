'use strict';
// The page in a real browser: Debian's chromium, headless, driven by
// playwright-core. Without chromium on PATH the file skips with one line.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Chess } = require('chess.js');
const { createServer } = require('../../server');

const ENGINE = path.resolve(__dirname, '../../../build/release/velmor');
// The README's pictures when STUDIO_SCREENSHOTS names a folder (relative to studio/).
const SHOTS = process.env.STUDIO_SCREENSHOTS ? path.resolve(__dirname, '../..', process.env.STUDIO_SCREENSHOTS) : os.tmpdir();
const CHROMIUM_FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const WAIT = 15000;

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  return null;
}

const chromiumPath = findChromium();
if (!chromiumPath) {
  console.log('studio browser tests: SKIPPED (no chromium on PATH; install Debian\'s chromium package)');
  test('browser tests', { skip: 'no chromium on PATH' }, () => {});
  return;
}
const { chromium } = require('playwright-core');

let browser;
let desktop; // a window of 1280 x 800
let phone; // a phone's screen, 390 x 844, touch
let servers = [];

function listen(options) {
  return new Promise((resolve) => {
    const s = createServer(options);
    s.server.listen(0, '127.0.0.1', () => {
      servers.push(s);
      resolve(`http://127.0.0.1:${s.server.address().port}/`);
    });
  });
}

let url;
let missingUrl;
before(async () => {
  assert.ok(fs.existsSync(ENGINE), `no engine at ${ENGINE}: run make release`);
  url = await listen({ enginePath: ENGINE });
  missingUrl = await listen({ enginePath: path.join(os.tmpdir(), 'no-such-dir', 'velmor') });
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: CHROMIUM_FLAGS, timeout: 30000 });
  desktop = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  for (const c of [desktop, phone]) c.setDefaultTimeout(WAIT);
});

after(async () => {
  if (browser) await browser.close();
  for (const s of servers) {
    for (const session of s.sessions) session.close();
    s.server.closeAllConnections();
    s.server.close();
  }
});

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function until(what, fn, ms = WAIT) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function openPage(at = url, context = desktop) {
  const page = await context.newPage();
  // A fault in the page's script fails no wait by itself: say it.
  page.on('pageerror', (err) => console.log(`page error: ${err.stack || err.message}`));
  await page.goto(at);
  return page;
}

async function enginePid(page) {
  await page.waitForFunction(() => /^\d+$/.test(document.getElementById('engine-pid').textContent));
  return Number(await page.textContent('#engine-pid'));
}

// A position pasted into the FEN field and set up (for analysis).
async function setUp(page, fen) {
  await page.fill('#fen', fen);
  await page.press('#fen', 'Enter');
}

// A new game against Velmor at a fixed depth: from the initial position, or
// from a FEN set up first and played from there.
async function newGame(page, { fen = '', depth = 3, color = 'w', name = '' } = {}) {
  await page.selectOption('#color', color);
  await page.selectOption('#elo', '');
  await page.selectOption('#mode', 'depth');
  await page.fill('#depth', String(depth));
  await page.fill('#username', name);
  if (!fen) return page.click('#new');
  await setUp(page, fen);
  await page.waitForSelector(`body[data-fen="${fen}"][data-mode="analysis"]`);
  await page.click('#play-here');
  await page.waitForSelector('body[data-mode="play"]');
}

// A new game from a FEN, once the page shows it.
async function newGameFrom(page, fen) {
  await newGame(page, { fen });
  await page.waitForSelector(`body[data-fen="${fen}"]`);
}

// Runs in the page: the pieces as the board draws them, as a FEN board field,
// and whether one is still on its way (an animation ends by drawing every
// piece anew, without opacity).
function drawnBoard() {
  const at = {};
  let moving = false;
  for (const g of document.querySelectorAll('#board g.pieces > g[data-piece]')) {
    if (g.style.opacity !== '') moving = true;
    if (g.getAttribute('visibility') !== 'hidden') at[g.dataset.square] = g.dataset.piece;
  }
  const ranks = [];
  for (let r = 8; r >= 1; r--) {
    let row = '';
    let empty = 0;
    for (const f of 'abcdefgh') {
      const p = at[f + r];
      if (!p) { empty++; continue; }
      if (empty) row += empty;
      empty = 0;
      row += p[0] === 'w' ? p[1].toUpperCase() : p[1];
    }
    ranks.push(row + (empty || ''));
  }
  return { placement: ranks.join('/'), moving, fen: document.body.dataset.fen || '' };
}

async function boardPlacement(page) {
  return (await page.evaluate(drawnBoard)).placement;
}

// The board shows the position of the page's last state, no piece moving.
async function boardSettled(page) {
  await until('the board to show the position', async () => {
    const b = await page.evaluate(drawnBoard);
    return !b.moving && b.placement === b.fen.split(' ')[0];
  });
}

// The board draws its squares after the page has loaded, and draws them anew
// on a resize: the locator waits until the square is there, visible, stable
// and the one that takes the click.
async function clickSquare(page, square) {
  await page.locator(`#board rect[data-square="${square}"]`).click();
}

// The engine's own answer to a few diagnostic commands for one position.
function engineSays(fen, commands) {
  const input = ['uci', `position fen ${fen}`, ...commands, 'quit', ''].join('\n');
  const r = spawnSync(ENGINE, [], { input, encoding: 'utf8', timeout: 10000 });
  assert.equal(r.status, 0, 'the engine ended badly');
  return r.stdout.split('\n');
}

function attackCounts(lines) {
  const out = { white: {}, black: {} };
  for (const colour of ['white', 'black']) {
    const i = lines.indexOf(`${colour} attacks`);
    for (let r = 0; r < 8; r++) {
      lines[i + 1 + r].trim().split(/\s+/).forEach((h, f) => {
        out[colour]['abcdefgh'[f] + (8 - r)] = parseInt(h, 16) & 7;
      });
    }
  }
  return out;
}

test('a move played by clicking gets a legal reply from Velmor on the board; the next click right after it counts', { timeout: 60000 }, async () => {
  const page = await openPage();
  await enginePid(page);
  await newGame(page);
  await page.waitForSelector('#status:has-text("Your move")');
  await clickSquare(page, 'e2');
  await clickSquare(page, 'e4');
  await page.waitForSelector('body[data-ply="2"]');
  const after = new Chess();
  after.move('e4');
  const replies = after.moves({ verbose: true }).map((m) => m.after.split(' ')[0]);
  await until('the board to show a legal reply', async () => replies.includes(await boardPlacement(page)));
  await page.waitForSelector('#t-depth:text("3")');
  await page.waitForFunction(() => /\S/.test(document.getElementById('t-pv').textContent.replace('—', '')));
  // No pause after the reply, its piece perhaps still moving: the click is taken.
  const knight = new Chess((await page.getAttribute('body', 'data-fen'))).moves({ verbose: true }).find((m) => m.from === 'g1' && m.to === 'f3');
  assert.ok(knight, 'Nf3 is legal after the reply');
  await clickSquare(page, 'g1');
  await clickSquare(page, 'f3');
  await page.waitForSelector('body[data-ply="4"]');
  assert.match(await page.textContent('#moves'), /2\.\s*Nf3/);
  // Stepping back, and Take back: Velmor's last search is not about the
  // position shown, and its panel empties.
  const thinking = ['#t-depth', '#t-score', '#t-nodes', '#t-pv'];
  const panel = () => Promise.all(thinking.map((id) => page.textContent(id)));
  await page.waitForSelector('#t-depth:text("3")');
  await page.click('#nav-back');
  await page.waitForSelector('body[data-ply="3"]');
  assert.deepEqual(await panel(), ['—', '—', '—', '—'], 'after a step back');
  assert.match(await page.textContent('#status'), /^Velmor to move \(after 2\. Nf3; the line goes on to 2… \S+\)$/, 'move numbers, not plies');
  await page.click('#nav-end');
  await page.waitForSelector('body[data-ply="4"]');
  await page.click('#undo');
  await page.waitForSelector('body[data-ply="2"][data-fen]');
  await page.waitForSelector('#status:has-text("Your move")');
  assert.deepEqual(await panel(), ['—', '—', '—', '—'], 'after Take back');
  await page.close();
});

test('a promotion is chosen in the board\'s dialog', { timeout: 60000 }, async () => {
  const page = await openPage();
  await enginePid(page);
  await newGameFrom(page, '4k3/P7/8/8/8/8/7P/4K3 w - - 0 1');
  await clickSquare(page, 'a7');
  await clickSquare(page, 'a8');
  await page.click('.promotion-dialog-button-group[data-piece="wn"]');
  await page.waitForSelector('body[data-ply="2"]');
  assert.match(await page.textContent('#moves'), /^1\. a8=N /);
  await page.close();
});

test('overlays show what the engine prints for the position on the board', { timeout: 60000 }, async () => {
  const positions = [
    // Black's knight on f6 attacks the queen on h5; White can take on e5, f7 and h7.
    'r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4',
    // White in check from the rook: king steps, a knight block, a bishop block.
    'k3r3/8/8/8/2B5/8/8/4K1N1 w - - 0 1',
  ];
  const page = await openPage();
  await enginePid(page);
  const kinds = ['attacks', 'hung', 'captures', 'evasions', 'moves'];
  for (const kind of kinds) await page.check(`input[value=${kind}]`);
  for (const fen of positions) {
    await newGameFrom(page, fen);
    // Every overlay has its answer once no note waits for the engine.
    await page.waitForFunction(() => document.querySelector('.layer-attacks')
      && !document.getElementById('inside-notes').textContent.includes('asking the engine'));

    const lines = engineSays(fen, ['attacks', 'hung', 'captures', 'moves']);
    const expected = attackCounts(lines);
    const shown = { white: {}, black: {} };
    for (const [cls, colour] of [['atk-w', 'white'], ['atk-b', 'black']]) {
      for (const [sq, n] of await page.$$eval(`text.${cls}`, (ts) => ts.map((t) => [t.dataset.square, t.textContent]))) {
        shown[colour][sq] = Number(n);
      }
    }
    for (const colour of ['white', 'black']) {
      for (const [sq, n] of Object.entries(expected[colour])) {
        assert.equal(shown[colour][sq] || 0, n, `${fen}: ${colour} attackers on ${sq}`);
      }
    }
    const hung = lines.find((l) => l.startsWith('hung value: ')).slice(12);
    assert.equal(await page.textContent('#hung-value'), hung, `${fen}: hung`);
    const captures = lines.filter((l) => /^ \S+ \(-?\d+\)$/.test(l)).map((l) => l.trim().replace(/[()]/g, ''));
    const arrows = (sel, f) => page.$$eval(sel, (as, f) => as.map((a) => new Function('a', f)(a)), f);
    assert.deepEqual((await arrows('.arrow[data-value]', 'return `${a.dataset.from}${a.dataset.to} ${a.dataset.value}`')).sort(), captures.sort(), `${fen}: captures`);
    const moves = lines.filter((l) => /^[a-h][1-8][a-h][1-8][qrbn]? \+?$/.test(l)).map((l) => l.trim());
    assert.deepEqual((await arrows('.arrow.move, .arrow.check', 'return a.dataset.from + a.dataset.to + (a.dataset.check === "true" ? " +" : "")')).sort(), moves.sort(), `${fen}: moves`);
    // evasions is asked only in check: elsewhere its list means nothing.
    const evasions = !new Chess(fen).inCheck() ? []
      : engineSays(fen, ['eval', 'evasions']).filter((l) => /^[a-h][1-8][a-h][1-8][qrbn]? $/.test(l)).map((l) => l.trim());
    assert.deepEqual((await arrows('.arrow.evasion', 'return a.dataset.from + a.dataset.to')).sort(), evasions.sort(), `${fen}: evasions`);
  }
  await page.close();
});

test('FEN and PGN faults in plain words, one at a time; an empty Load changes nothing; a later success clears them', { timeout: 60000 }, async () => {
  const page = await openPage();
  const pid = await enginePid(page);
  await page.waitForSelector('#status:has-text("Your move")');
  await boardSettled(page);
  const before = await boardPlacement(page);
  const cases = [
    ['#fen-error', () => setUp(page, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1'), /^Invalid FEN/],
    ['#fen-error', () => setUp(page, 'position startpos\nquit'), /^Invalid FEN/],
    ['#pgn-error', async () => { await page.fill('#pgn', '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. Nf9'); await page.click('#pgn-load'); },
      /^Move 9: Nf9 is not a legal move for White$/],
    ['#pgn-error', async () => { await page.fill('#pgn', '1. e4 {a comment that never ends'); await page.click('#pgn-load'); }, /^Line 1: a comment opened with \{ is not closed with \}$/],
    ['#pgn-error', async () => { await page.fill('#pgn', '  \n '); await page.click('#pgn-load'); }, /^The PGN box is empty/],
  ];
  for (const [sel, act, re] of cases) {
    await act();
    await page.waitForFunction(([sel, src]) => !document.querySelector(sel).hidden && new RegExp(src).test(document.querySelector(sel).textContent), [sel, re.source]);
    // one error at a time
    assert.equal(await page.$$eval('.error:not([hidden])', (es) => es.length), 1);
    assert.equal(await boardPlacement(page), before);
    assert.equal(await page.getAttribute('body', 'data-ply'), '0');
    assert.equal(await page.textContent('#engine-pid'), String(pid));
    assert.ok(alive(pid));
  }
  // The next action that succeeds clears it.
  await clickSquare(page, 'e2');
  await clickSquare(page, 'e4');
  await page.waitForFunction(() => Number(document.body.dataset.ply) >= 1); // Velmor may have answered already
  await page.waitForSelector('#pgn-error', { state: 'hidden' });
  await page.close();
});

test('the engine ends with its tab; a dead or missing engine is reported in the page', { timeout: 60000 }, async () => {
  const page = await openPage();
  const pid = await enginePid(page);
  assert.ok(alive(pid));
  await page.close();
  await until('the engine to end after its tab closed', () => !alive(pid));

  const killed = await openPage();
  const victim = await enginePid(killed);
  process.kill(victim, 'SIGKILL');
  await killed.waitForSelector('#banner:has-text("stopped unexpectedly")');
  await newGame(killed);
  await killed.waitForSelector('#banner', { state: 'hidden' });
  assert.notEqual(await enginePid(killed), victim);
  await killed.close();

  const missing = await openPage(missingUrl);
  await missing.waitForSelector('#banner:has-text("missing")');
  await missing.close();
});


// What the engine announces to `uci`: the browser tests of a feature the engine
// does not have yet skip with one line.
const announced = spawnSync(ENGINE, [], { input: 'uci\nquit\n', encoding: 'utf8', timeout: 10000 }).stdout || '';
const lacks = (option) => (announced.includes(`option name ${option} `) ? false : `the engine has no ${option} option yet`);

const GAME20 = '1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. Ng5 d5 5. exd5 Nxd5 6. Nxf7 Kxf7 7. Qf3+ Ke6 8. Nc3 Nb4 9. a3 Nxc2+ 10. Kd1 Nxa1';

function fensOf(pgn) {
  const c = new Chess();
  c.loadPgn(pgn);
  const fens = [new Chess().fen()];
  for (const m of c.history({ verbose: true })) fens.push(m.after);
  return fens;
}

// A picture of the page as it is once the board has settled, from the top.
async function screenshot(page, name) {
  await boardSettled(page);
  await page.evaluate(() => window.scrollTo(0, 0));
  const shot = path.join(SHOTS, name);
  await page.screenshot({ path: shot });
  assert.ok(fs.statSync(shot).size < 200 * 1024, `${name} under 200 KB`);
}

// The same in a window of another size, put back after.
async function screenshotAt(page, name, size) {
  const was = page.viewportSize();
  await page.setViewportSize(size);
  await page.waitForFunction((w) => innerWidth === w, size.width);
  await screenshot(page, name);
  await page.setViewportSize(was);
  await page.waitForFunction((w) => innerWidth === w, was.width);
}

async function loadPgn(page, pgn, plies) {
  await page.fill('#pgn', pgn);
  await page.click('#pgn-load');
  await page.waitForSelector(`body[data-ply="${plies}"][data-mode="analysis"]`);
}

test('the move list: clicks, keys and buttons show each position; a move there replaces the rest', { timeout: 60000 }, async () => {
  const page = await openPage();
  await enginePid(page);
  const fens = fensOf(GAME20);
  await loadPgn(page, GAME20, 20);
  await page.check('input[value=attacks]');
  const steps = [
    ['click on 3. Bc4', () => page.click('#moves .move[data-ply="5"]'), 5],
    ['left', () => page.keyboard.press('ArrowLeft'), 4],
    ['right', () => page.keyboard.press('ArrowRight'), 5],
    ['home', () => page.keyboard.press('Home'), 0],
    ['forward button', () => page.click('#nav-forward'), 1],
    ['end', () => page.keyboard.press('End'), 20],
    ['back button', () => page.click('#nav-back'), 19],
    ['start button', () => page.click('#nav-start'), 0],
    ['end button', () => page.click('#nav-end'), 20],
    // Keys faster than the page's states: each one counts.
    ['left three times at once', async () => { for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowLeft'); }, 17],
    ['click on 2... Nc6', () => page.click('#moves .move[data-ply="4"]'), 4],
  ];
  for (const [name, act, ply] of steps) {
    await act();
    await page.waitForSelector(`body[data-ply="${ply}"]`);
    assert.equal(await page.getAttribute('body', 'data-fen'), fens[ply], name);
    await boardSettled(page);
    const current = await page.$eval('#moves', (l) => (l.querySelector('.current') || { dataset: { ply: '0' } }).dataset.ply);
    assert.equal(current, String(ply), `${name}: the move shown is marked in the list`);
  }
  // The overlay follows: the attack counts are those of the position shown.
  await page.waitForFunction(() => document.querySelector('.layer-attacks')
    && !document.getElementById('inside-notes').textContent.includes('asking the engine'));
  const expected = attackCounts(engineSays(fens[4], ['attacks']));
  const shown = Object.fromEntries(await page.$$eval('text.atk-w', (ts) => ts.map((t) => [t.dataset.square, Number(t.textContent)])));
  for (const [sq, n] of Object.entries(expected.white)) assert.equal(shown[sq] || 0, n, `White's attackers on ${sq} after 2... Nc6`);
  // 3. Bb5 in place of 3. Bc4: the moves after it go.
  await clickSquare(page, 'f1');
  await clickSquare(page, 'b5');
  await page.waitForSelector('body[data-ply="5"]');
  assert.equal((await page.textContent('#moves')).replace(/\s+/g, ' ').trim(), '1. e4 e5 2. Nf3 Nc6 3. Bb5');
  await page.close();
});

test('analysis: three lines of the position shown, the best move as an arrow, the evaluation bar', { timeout: 60000, skip: lacks('MultiPV') }, async () => {
  const page = await openPage();
  await enginePid(page);
  const fens = fensOf(GAME20);
  await loadPgn(page, GAME20, 20);
  await page.selectOption('#lines', '3');
  await page.check('#analyse');
  for (const ply of [20, 18]) {
    if (ply !== 20) await page.click(`#moves .move[data-ply="${ply}"]`);
    await page.waitForFunction((fen) => {
      const l = document.getElementById('lines-list');
      return l.dataset.fen === fen && l.querySelectorAll('.line[data-multipv]').length === 3;
    }, fens[ply]);
    // Read at once: the lines and the arrow change with each batch from the engine.
    const [move, pv, arrow] = await page.evaluate(() => {
      const l = document.querySelector('#lines-list .line[data-multipv="1"]');
      const a = document.querySelector('#overlay .arrow.best');
      return [l.dataset.move, l.querySelector('.pv').textContent, a.dataset.from + a.dataset.to];
    });
    assert.equal(arrow, move.slice(0, 4), `ply ${ply}: the arrow is the first line's move`);
    assert.equal(new Chess(fens[ply]).move(pv.split(' ')[0]).lan, move, `ply ${ply}: the line in SAN starts with that move`);
    assert.notEqual(await page.getAttribute('#evalbar', 'data-cp'), '');
  }
  // The overlays still answer while Velmor analyses.
  await page.check('input[value=captures]');
  await page.waitForFunction(() => !document.getElementById('inside-notes').textContent.includes('asking the engine')
    && document.getElementById('inside-notes').textContent.includes('Captures'));
  await page.waitForSelector('#lines-list .line[data-multipv="3"]');
  await screenshot(page, 'analysis.png');
  // A click on a line plays its first move, in place of the game's 9... Nxc2+.
  // (found, read and clicked in one evaluation: the next batch of lines
  // redraws the list, and a line found in one call may be gone by the next)
  const [move, san] = await page.evaluate(() => {
    const l = document.querySelector('#lines-list .line[data-multipv="2"]');
    l.click();
    return [l.dataset.move, l.querySelector('.pv').textContent.split(' ')[0]];
  });
  await page.waitForSelector('body[data-ply="19"]');
  assert.equal(await page.getAttribute('body', 'data-fen'), new Chess(fens[18]).move(move).after);
  assert.match((await page.textContent('#moves')).trim(), new RegExp(`${san.replace(/[+]/g, '\\+')}$`));
  await page.uncheck('#analyse');
  await page.waitForFunction(() => document.getElementById('lines-list').textContent === '');
  await page.close();
});

// A new page that reviews the 20-ply game at movetime ms a move.
async function startReview(movetime) {
  const page = await openPage();
  await enginePid(page);
  await loadPgn(page, GAME20, 20);
  await page.selectOption('#movetime', String(movetime));
  await page.click('#review');
  return page;
}

test('review: the graph of every ply, the marks, the better moves and an annotated PGN that loads back', { timeout: 90000 }, async () => {
  const page = await startReview(100);
  await page.waitForSelector('#review-progress:not([hidden])');
  await page.waitForSelector('#review-summary table', { timeout: 60000 });
  assert.equal(await page.$$eval('#graph circle.point', (cs) => cs.length), 21);
  const counts = await page.$$eval('#review-summary td[data-kind]', (tds) => tds.reduce((n, td) => n + Number(td.textContent), 0));
  assert.equal(await page.$$eval('#moves .move .mark', (ms) => ms.length), counts, 'a mark in the move list for each one counted');
  const items = await page.$$eval('#review-summary .item', (is) => is.map((i) => [i.querySelector('.head').textContent, i.querySelector('.why-line').textContent]));
  assert.equal(items.length, counts);
  // Each marked move: why, from the terms beyond noise, and the positions
  // compared; or a mate and its line; or no sentence within noise.
  const whyRe = /^([A-Z].*? \(after \d+\.\S.* against after \d+\.\S.*\)|No term differs by 0\.30 or more \(after .+\)|(Allows|Misses) mate in \d+: \d+\.\S.*)$/;
  for (const [head, whyLine] of items) {
    assert.match(head, /^\d+(\.|…) \S+: (inaccuracy|mistake|blunder), \d+\.\d\d lost(, better \S+)?$/);
    assert.match(whyLine, whyRe);
  }
  assert.ok(items.some(([, w]) => /(^|; )loses material: (pieces|pawns) -\d/i.test(w)), `a material loss said: ${items.map((i) => i[1]).join(' | ')}`);
  // One unit: the average loss in pawns, as each item's loss.
  for (const loss of await page.$$eval('#review-summary td.loss', (tds) => tds.map((td) => td.textContent))) assert.match(loss, /^\d+\.\d\d$/);
  // The list scrolls within its box: its last item can be seen whole, and the
  // footnote below it covers none of it.
  const last = await page.$eval('#review-summary .review-list', (l) => {
    l.scrollTop = l.scrollHeight;
    const item = l.lastElementChild;
    const r = item.getBoundingClientRect();
    const box = l.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + 5, r.top + r.height / 2);
    return { inside: r.bottom <= box.bottom + 0.5 && r.top >= box.top - 0.5, hit: item.contains(hit), scrolls: getComputedStyle(l).overflowY };
  });
  assert.deepEqual(last, { inside: true, hit: true, scrolls: 'auto' });
  // The graph: plain points in the line's colour, the marks in theirs drawn
  // over them; each point named by its move.
  const points = await page.$$eval('#graph circle.point', (cs) => cs.map((c) => ({ fill: c.getAttribute('fill'), mark: /mark-/.test(c.getAttribute('class')), title: c.textContent })));
  const firstMark = points.findIndex((p) => p.mark);
  assert.ok(points.filter((p) => !p.mark).every((p) => p.fill === '#2d3a4a'), 'plain points share one colour');
  if (firstMark >= 0) assert.ok(points.slice(firstMark).every((p) => p.mark), 'the marks are drawn last');
  assert.ok(points.some((p) => /^4\. Ng5: /.test(p.title)), 'points are named by move number and move');
  // A click on the graph goes to that ply.
  const point = await page.$('#graph circle.point[data-ply="7"]');
  const box = await point.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForSelector('body[data-ply="7"]');
  // A marked move in the list shows the position before it, the better move drawn.
  if (items.length) {
    const before = Number(await page.getAttribute('#review-summary .item', 'data-ply'));
    await page.click('#review-summary .item');
    await page.waitForSelector(`body[data-ply="${before}"]`);
    await page.waitForSelector('#overlay .arrow.best');
  }
  await screenshot(page, 'review.png');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#pgn-save')]);
  const saved = fs.readFileSync(await download.path(), 'utf8');
  const back = new Chess();
  back.loadPgn(saved);
  assert.equal(back.history().length, 20);
  const comments = back.getComments();
  assert.equal(comments.length, 20, 'an [%eval] for every move');
  for (const c of comments) assert.match(c.comment, /^\[%eval (#-?\d+|-?\d+\.\d\d)\]/);
  assert.equal((saved.match(/[a-h1-8NBRQKO+#=x-](\?\?|\?!|\?)(?=\s)/g) || []).length, counts, 'a ?!, ? or ?? for each marked move');
  const said = items.filter(([, w]) => !w.startsWith('No term')).length;
  assert.equal(comments.filter((c) => /\. (Compared after|Allows mate|Misses mate)/.test(c.comment)).length, said, 'the why in the comment of each marked move that has one');
  await page.close();
});

test('a review can be cancelled', { timeout: 60000 }, async () => {
  const page = await startReview(3000);
  await page.waitForSelector('#review-cancel:not([hidden])');
  await page.click('#review-cancel');
  await page.waitForSelector('#review-progress', { state: 'hidden' });
  assert.equal(await page.$('#review-summary table'), null);
  assert.match(await page.textContent('#status'), /^Analysis/);
  await page.close();
});

test('play at a level: the weakest level on the clock plays a legal reply; the saved PGN names both players in the roster\'s order', { timeout: 60000, skip: lacks('UCI_Elo') }, async () => {
  const page = await openPage();
  await enginePid(page);
  await page.waitForSelector('#elo option:nth-child(2)', { state: 'attached' });
  const weakest = await page.$eval('#elo option:nth-child(2)', (o) => o.value);
  await page.selectOption('#color', 'w');
  await page.selectOption('#elo', weakest);
  assert.equal(await page.inputValue('#mode'), 'clock', 'a level plays on the clock');
  await page.fill('#minutes', '1');
  await page.fill('#increment', '1');
  await page.fill('#username', 'Ann');
  await page.click('#new');
  await page.waitForSelector('#status:has-text("Your move")');
  await clickSquare(page, 'd2');
  await clickSquare(page, 'd4');
  await page.waitForSelector('body[data-ply="2"]');
  const velmor = announced.match(/^id name (.*)$/m)[1].trim();
  assert.equal((await page.textContent('#plate-top .who')).trim(), `${velmor} (level ${weakest}) (Black)`);
  assert.match(await page.textContent('#plate-top .clock'), /^\d:\d\d$/);
  assert.equal((await page.textContent('#plate-bottom .who')).trim(), 'Ann (White)');
  const c = new Chess();
  c.move('d4');
  const replies = c.moves({ verbose: true }).map((m) => m.after);
  assert.ok(replies.includes(await page.getAttribute('body', 'data-fen')), 'a legal reply');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#pgn-save')]);
  const saved = fs.readFileSync(await download.path(), 'utf8');
  const tags = saved.split('\n\n')[0].split('\n').map((l) => l.match(/^\[(\w+) "(.*)"\]$/).slice(1));
  assert.deepEqual(tags.slice(0, 7).map((t) => t[0]), ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'], 'the Seven Tag Roster first');
  assert.deepEqual(Object.fromEntries(tags), { ...Object.fromEntries(tags), White: 'Ann', Black: `${velmor} (level ${weakest})`, Result: '*', TimeControl: '60+1' });
  await page.close();
});

test('faults seen before: a new game clears the last one; scores are White\'s; errors go when the game loads', { timeout: 60000 }, async () => {
  const page = await openPage();
  await enginePid(page);
  // Velmor, Black, a queen down: its score is shown from White's side.
  await newGame(page, { fen: '4k3/8/8/8/8/8/3QK3/8 b - - 0 1', color: 'w', depth: 4 });
  await page.waitForSelector('body[data-ply="1"]');
  await page.waitForSelector('#status:has-text("Your move")');
  assert.match(await page.textContent('#t-score'), /^(\+\d|#\d)/, 'White is winning, in White\'s view');
  assert.notEqual(await page.textContent('#t-pv'), '—');
  // A new game from a FEN shows nothing of the last one's thinking.
  await page.fill('#pgn', '1. d4 d5');
  await newGameFrom(page, '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1');
  for (const id of ['#t-pv', '#t-score', '#t-depth']) assert.equal(await page.textContent(id), '—', id);
  assert.equal(await page.inputValue('#pgn'), '', 'the PGN box is cleared by a new game');
  // A FEN error goes once a PGN has loaded.
  await setUp(page, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1');
  await page.waitForSelector('#fen-error:not([hidden])');
  await loadPgn(page, '1. e4 e5 2. Nf3', 3);
  assert.equal(await page.isHidden('#fen-error'), true);
  assert.equal(await page.inputValue('#pgn'), '1. e4 e5 2. Nf3', 'the loaded PGN stays in its box');
  await page.close();
});

// The board's markers, as { kind: [squares] }.
async function markers(page) {
  return page.$$eval('#board .markers g[data-square] use', (us) => {
    const out = {};
    for (const u of us) {
      const kind = [...u.classList].find((c) => c.startsWith('marker-')).slice(7);
      (out[kind] = out[kind] || []).push(u.parentNode.dataset.square);
    }
    for (const k of Object.keys(out)) out[k].sort();
    return out;
  });
}

test('the board marks the selected piece and its moves (captures apart), the last move and a king in check', { timeout: 60000 }, async () => {
  const page = await openPage();
  await enginePid(page);
  const fen = 'rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3';
  await newGameFrom(page, fen);
  assert.deepEqual(await markers(page), {}, 'a set-up position has no last move');
  await clickSquare(page, 'f3');
  const legal = new Chess(fen).moves({ square: 'f3', verbose: true });
  const squares = (ms) => ms.map((m) => m.to).sort();
  await page.waitForSelector('#board .markers use.marker-selected');
  assert.deepEqual(await markers(page), {
    selected: ['f3'],
    move: squares(legal.filter((m) => !m.captured)),
    capture: squares(legal.filter((m) => m.captured)),
  });
  // A click on the same square puts the piece back.
  await clickSquare(page, 'f3');
  await page.waitForFunction(() => !document.querySelector('#board .markers use.marker-selected'));
  // Nxe5, and Velmor's reply: the last move marked is the reply.
  await clickSquare(page, 'f3');
  await clickSquare(page, 'e5');
  await page.waitForSelector('body[data-ply="2"]');
  const c = new Chess(fen);
  c.move('Nxe5');
  const after = await page.getAttribute('body', 'data-fen');
  const played = c.moves({ verbose: true }).find((m) => m.after === after);
  assert.ok(played, 'a legal reply');
  await until('the last move marked', async () => JSON.stringify((await markers(page)).last) === JSON.stringify([played.from, played.to].sort()));
  // A king in check, in analysis as in play.
  await setUp(page, 'k3r3/8/8/8/2B5/8/8/4K1N1 w - - 0 1');
  await page.waitForSelector('body[data-fen="k3r3/8/8/8/2B5/8/8/4K1N1 w - - 0 1"]');
  assert.deepEqual(await markers(page), { check: ['e1'] });

  // The picture: a game against Velmor, a piece picked up.
  await newGame(page, { depth: 3 });
  await page.waitForSelector('body[data-ply="0"][data-mode="play"]');
  await boardSettled(page);
  await clickSquare(page, 'e2');
  await clickSquare(page, 'e4');
  await page.waitForSelector('body[data-ply="2"]');
  await page.waitForSelector('#t-depth:text("3")');
  await boardSettled(page);
  await clickSquare(page, 'f1');
  await page.waitForSelector('#board .markers use.marker-selected');
  await screenshot(page, 'play.png');
  await page.close();
});

test('the FEN field: the position shown, a copy of it, and a pasted FEN set up', { timeout: 60000 }, async () => {
  await desktop.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url.replace(/\/$/, '') });
  const page = await openPage();
  await enginePid(page);
  const fens = fensOf(GAME20);
  await loadPgn(page, GAME20, 20);
  await page.click('#moves .move[data-ply="5"]');
  await page.waitForSelector('body[data-ply="5"]');
  assert.equal(await page.inputValue('#fen'), fens[5]);
  await page.click('#fen-copy');
  await until('the FEN on the clipboard', async () => (await page.evaluate(() => navigator.clipboard.readText())) === fens[5]);
  // Pasted with extra spaces, set up with the button: analysis of that position.
  const fen = '8/5k2/8/8/8/8/4QK2/8 w - - 0 40';
  await page.fill('#fen', `  ${fen.replace(/ /g, '   ')} `);
  await page.click('#fen-setup');
  await page.waitForSelector(`body[data-fen="${fen}"][data-mode="analysis"][data-ply="0"]`);
  assert.equal(await page.inputValue('#fen'), fen);
  assert.equal((await page.textContent('#moves')).trim(), 'no moves yet');
  await page.close();
});

test('PGN: a file of two games, one chosen; the players and tags by the board; an empty Load changes nothing', { timeout: 60000 }, async () => {
  const page = await openPage();
  await enginePid(page);
  const two = '[Event "Club night"]\n[Site "Leeds"]\n[Date "2024.03.01"]\n[Round "4"]\n[White "Ann Lee"]\n[Black "Bo Berg"]\n[Result "1-0"]\n[WhiteElo "1850"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n\n'
    + '[Event "Club night"]\n[White "Cy Dunn"]\n[Black "Ann Lee"]\n[Result "0-1"]\n\n1. d4 d5 2. c4 e6 0-1\n';
  await loadPgn(page, two, 5);
  assert.equal(await page.isVisible('#pgn-choice'), true);
  assert.deepEqual(await page.$$eval('#pgn-game option', (os) => os.map((o) => o.textContent)), ['1. Ann Lee – Bo Berg (Club night, 2024.03.01) 1-0', '2. Cy Dunn – Ann Lee (Club night) 0-1']);
  const plates = async () => [(await page.textContent('#plate-top .who')).trim(), (await page.textContent('#plate-bottom .who')).trim()];
  assert.deepEqual(await plates(), ['Bo Berg (Black)', 'Ann Lee 1850 (White)']);
  assert.deepEqual(await page.$$eval('#game-tags span', (ss) => ss.map((s) => s.textContent)), ['Club night', 'Leeds', '2024.03.01', 'round 4', '1-0']);
  // The loaded game is saved with its own tags and result.
  assert.match(await page.evaluate(() => document.getElementById('pgn-show').click() || document.getElementById('pgn').value),
    /^\[Event "Club night"\]\n\[Site "Leeds"\]\n\[Date "2024\.03\.01"\]\n\[Round "4"\]\n\[White "Ann Lee"\]\n\[Black "Bo Berg"\]\n\[Result "1-0"\]\n\[WhiteElo "1850"\]\n\n1\. e4 e5 2\. Nf3 Nc6 3\. Bb5 1-0\n$/);
  await page.fill('#pgn', two);
  await page.click('#pgn-load');
  await page.selectOption('#pgn-game', '1');
  await page.waitForSelector('body[data-ply="4"]');
  assert.deepEqual(await plates(), ['Ann Lee (Black)', 'Cy Dunn (White)']);
  assert.equal(await page.inputValue('#pgn-game'), '1');
  // An empty box: a word, and the game stays.
  const fen = await page.getAttribute('body', 'data-fen');
  await page.fill('#pgn', '');
  await page.click('#pgn-load');
  await page.waitForSelector('#pgn-error:has-text("The PGN box is empty")');
  assert.equal(await page.getAttribute('body', 'data-fen'), fen);
  assert.equal(await page.getAttribute('body', 'data-ply'), '4');
  await page.close();
});

test('on a phone: the board fills the width, nothing scrolls sideways, every control in reach, moves by tap', { timeout: 60000 }, async () => {
  const page = await openPage(url, phone);
  await enginePid(page);
  await page.waitForSelector('#status:has-text("Your move")');
  // The explanation open, a step of it opened, its layer on the board.
  await page.check('#why');
  await page.selectOption('#why-layer', 'piece-square');
  await page.click('tr.step[data-step="pieces"] .toggle');
  await page.click('tr.part[data-part="pieces/piece-square"] .toggle');
  await page.waitForSelector('tr.detail');
  for (const width of [390, 360]) {
    await page.setViewportSize({ width, height: 844 });
    await page.waitForFunction((w) => innerWidth === w, width);
    const [scrollWidth, inner] = await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
    assert.ok(scrollWidth <= inner, `${width} px: the page is ${scrollWidth} px wide`);
    const board = await page.locator('#board svg').boundingBox();
    assert.ok(board.width >= width - 60 && board.x >= 0 && board.x + board.width <= width, `${width} px: the board is ${board.width} px wide at ${board.x}`);
    const outside = await page.$$eval('button, input, select, textarea', (es, w) => es.filter((e) => e.offsetParent !== null)
      .map((e) => [e.id || e.name || e.textContent, e.getBoundingClientRect()]).filter(([, r]) => r.left < 0 || r.right > w).map(([n]) => n), width);
    assert.deepEqual(outside, [], `${width} px: controls past the edge`);
    const newGameTop = (await page.locator('#new').boundingBox()).y;
    assert.ok(newGameTop < 844, `${width} px: New game is on the first screen (at ${newGameTop} px)`);
    for (const sel of ['#why-body table', '#why-body dl', '#why-legend']) {
      const r = await page.locator(sel).boundingBox();
      assert.ok(r.x >= 0 && r.x + r.width <= width, `${width} px: ${sel} within the screen (${r.x} + ${r.width})`);
    }
    const legend = await page.locator('#why-legend').boundingBox();
    assert.ok(legend.y >= board.y + board.height, `${width} px: the layer's legend under the board`);
  }
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForFunction(() => innerWidth === 390);
  // Moves by tap: the piece, then its square.
  await page.locator('#board rect[data-square="e2"]').tap();
  await page.waitForSelector('#board .markers use.marker-selected');
  await page.locator('#board rect[data-square="e4"]').tap();
  await page.waitForFunction(() => Number(document.body.dataset.ply) >= 1);
  await page.waitForSelector('body[data-ply="2"]');
  await screenshot(page, 'phone.png');
  await page.close();
});

test('the evaluation bar\'s text fits the bar: a large score, and mates as #N', { timeout: 60000, skip: lacks('MultiPV') }, async () => {
  const page = await openPage();
  await enginePid(page);
  await page.selectOption('#lines', '1');
  await page.check('#analyse');
  const cases = [
    ['6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', /^#1$/],
    ['q5k1/1q6/8/8/8/8/7K/8 b - - 0 1', /^(-\d+\.\d|-\d+|#-\d+)$/],
  ];
  for (const [fen, re] of cases) {
    await setUp(page, fen);
    await page.waitForSelector(`body[data-fen="${fen}"]`);
    await page.waitForFunction((src) => new RegExp(src).test(document.getElementById('evalbar-text').textContent), re.source);
    const [text, fits] = await page.$eval('#evalbar-text', (t) => [t.textContent, t.scrollWidth <= t.parentNode.clientWidth]);
    assert.ok(fits, `"${text}" fits the bar`);
  }
  await page.close();
});

// The engine's own explain lines for a position, as the four integers of each
// step and part and the words of the rest.
function engineExplains(fen) {
  const lines = engineSays(fen, ['explain squares']);
  const steps = {};
  const tail = {};
  let step = null;
  for (const l of lines.slice(lines.indexOf('uciok') + 1)) {
    const w = l.trim().split(' ');
    if (l.startsWith('    ') || !l.trim()) continue;
    if (l.startsWith('  ')) steps[step].parts[w[0]] = w.slice(-4).map(Number);
    else if (/^(pawns|pieces|king safety|development) /.test(l)) {
      step = w.slice(0, -4).join(' ');
      steps[step] = { figures: w.slice(-4).map(Number), parts: {} };
    } else tail[w[0] === 'score' && w[1] === 'white' ? 'score white' : w[0]] = l;
  }
  return { steps, tail, lines };
}

const p2 = (cp) => (cp / 100).toFixed(2);
const signed = (cp) => `${cp > 0 ? '+' : ''}${p2(cp)}`;

// The table's row for a step or part: its three figures as shown.
async function whyRow(page, sel) {
  return page.$eval(sel, (tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent));
}

test('why this score: the table is the engine\'s explain, step by step and part by part; the board layer and its legend', { timeout: 60000 }, async () => {
  const page = await openPage();
  await enginePid(page);
  // A black queen on h4 bears on f2 and h2 beside White's king; both rooks hang.
  const fen = '2k5/r7/8/8/7q/8/5PPP/RN4K1 w - - 0 1';
  await setUp(page, fen);
  await page.waitForSelector(`body[data-fen="${fen}"]`);
  await page.check('#why');
  await page.selectOption('#why-phase', 'mg');
  await page.waitForSelector(`#why-body[data-fen="${fen}"] table`);
  const e = engineExplains(fen);
  // The middle game's figures are the engine's integers: White's, Black's, the difference.
  for (const [name, { figures: [wm, , bm], parts }] of Object.entries(e.steps)) {
    assert.deepEqual(await whyRow(page, `tr.step[data-step="${name}"]`), [p2(wm), p2(bm), signed(wm - bm)], `${name} (middle game)`);
    assert.equal(await page.$(`tr.part[data-part^="${name}/"]`), null, `${name}: its parts closed`);
    await page.click(`tr.step[data-step="${name}"] .toggle`);
    await page.waitForSelector(`tr.part[data-part^="${name}/"]`);
    for (const [part, [pwm, , pbm]] of Object.entries(parts)) {
      assert.deepEqual(await whyRow(page, `tr.part[data-part="${name}/${part}"]`), [p2(pwm), p2(pbm), signed(pwm - pbm)], `${name} ${part}`);
    }
  }
  await page.selectOption('#why-phase', 'eg');
  const [, we, , be] = e.steps.pawns.figures;
  assert.deepEqual(await whyRow(page, 'tr.step[data-step="pawns"]'), [p2(we), p2(be), signed(we - be)], 'pawns (end game)');
  // The arithmetic as the engine prints it, and its score.
  const blend = e.tail.blend.match(/^blend \(mg (-?\d+) x (\d+) \+ eg (-?\d+) x (\d+)\) \/ 5730 = (-?\d+)$/).slice(1);
  assert.equal(await page.textContent('[data-line="blend"] dd'), `(middle game ${blend[0]} × ${blend[1]} + end game ${blend[2]} × ${blend[3]}) / 5730 = ${blend[4]}, truncated (White − Black, centipawns)`);
  assert.equal(await page.textContent('#why-score'), signed(Number(e.tail['score white'].split(' ')[2])));
  // A part opens to its phases and squares.
  await page.click('tr.part[data-part="king safety/king-attack"] .toggle');
  assert.match(await page.textContent('tr.detail[data-detail="king safety/king-attack"]'), /middle game: White -0\.16, Black 0\.00; .*squares \(end game\): White —; Black —/);
  await page.selectOption('#why-phase', 'mg');
  assert.match(await page.textContent('tr.detail[data-detail="king safety/king-attack"]'), /squares \(middle game\): White f2 -0\.08, h2 -0\.08; Black —/);

  // The layer: each square by what it adds, White's view, with its legend.
  const layer = async () => page.$$eval('.layer-why g[data-square]', (gs) => Object.fromEntries(gs.map((g) => [g.dataset.square, Number(g.dataset.value)])));
  await page.selectOption('#why-layer', 'king-attack');
  await page.waitForSelector(`#why-legend[data-fen="${fen}"]`);
  assert.deepEqual(await layer(), { f2: -8, h2: -8 });
  assert.match(await page.textContent('#why-legend'), /king attack: .*White's squares -0\.16, Black's 0\.00 \(each from its own side\), White − Black -0\.16\./);
  await page.selectOption('#why-layer', 'hung');
  await page.waitForFunction(() => document.querySelector('.layer-why[data-layer="hung"]'));
  assert.deepEqual(await layer(), { a1: -500, a7: 500 }, 'hung: each rook, as a loss of its side');
  // Piece-square values on both sides: the layer's sums are the table's two parts.
  await page.selectOption('#why-layer', 'piece-square');
  await page.waitForFunction(() => document.querySelector('.layer-why[data-layer="piece-square"]'));
  const psq = await layer();
  const sq = engineSays(fen, ['explain squares']).filter((l) => l.startsWith('    square piece-square '));
  const want = Object.fromEntries(sq.map((l) => l.trim().split(' ')).map((w) => [w[2], (w[3] === 'w' ? 1 : -1) * Number(w[4])]).filter(([, v]) => v));
  assert.deepEqual(psq, want);
  const [pw, , pb] = e.steps.pawns.parts['piece-square'];
  const [qw, , qb] = e.steps.pieces.parts['piece-square'];
  assert.match(await page.textContent('#why-legend'), new RegExp(`White's squares ${signed(pw + qw).replace('+', '\\+')}, Black's ${signed(pb + qb).replace('+', '\\+')} `));
  // Off: no table, no layer, no legend.
  await page.uncheck('#why');
  await page.selectOption('#why-layer', '');
  await page.waitForSelector('#why-legend', { state: 'hidden' });
  assert.equal(await page.textContent('#why-body'), '');
  assert.equal(await page.$('.layer-why'), null);
  await page.close();
});

test('why this score follows the position shown: fast steps with analysis on, New game, Velmor\'s turn', { timeout: 90000, skip: lacks('MultiPV') }, async () => {
  const page = await openPage();
  await enginePid(page);
  const fens = fensOf(GAME20);
  await loadPgn(page, GAME20, 20);
  await page.check('#why');
  await page.selectOption('#why-layer', 'piece-square');
  await page.selectOption('#lines', '1');
  await page.check('#analyse');
  // Shown when the table, the layer and the analysis are all of the position shown.
  const shown = async (fen) => {
    await page.waitForFunction((f) => document.getElementById('why-body').dataset.fen === f && document.getElementById('why-legend').dataset.fen === f
      && document.body.dataset.fen === f, fen);
    const score = Number(engineExplains(fen).tail['score white'].split(' ')[2]);
    assert.equal(await page.textContent('#why-score'), signed(score), fen);
  };
  await shown(fens[20]);
  const steps = [
    ['left three times at once', async () => { for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowLeft'); }, 17],
    ['home, forward, forward at once', async () => { await page.keyboard.press('Home'); await page.keyboard.press('ArrowRight'); await page.keyboard.press('ArrowRight'); }, 2],
    ['a click on 8... Nb4', () => page.click('#moves .move[data-ply="16"]'), 16],
  ];
  for (const [, act, ply] of steps) {
    await act();
    await page.waitForSelector(`body[data-ply="${ply}"]`);
    await shown(fens[ply]);
    // The analysis runs again once the explanation is in.
    await page.waitForFunction((f) => document.getElementById('lines-list').dataset.fen === f && document.querySelector('#lines-list .line[data-multipv]'), fens[ply]);
  }
  await page.click('tr.step[data-step="king safety"] .toggle');
  await page.selectOption('#why-layer', 'king-attack');
  await page.waitForFunction(() => document.querySelector('.layer-why[data-layer="king-attack"] g[data-square]'));
  await page.uncheck('#analyse');
  await page.waitForFunction(() => !document.querySelector('#overlay .arrow.best'));
  await screenshotAt(page, 'why.png', { width: 1280, height: 880 });
  // New game: the start position's figures, at once.
  await newGame(page, { depth: 3 });
  await page.waitForSelector('body[data-ply="0"][data-mode="play"]');
  await shown(fens[0]);
  // Velmor's turn: nothing is asked of the engine while it thinks; after its move, the position it left.
  await clickSquare(page, 'e2');
  await clickSquare(page, 'e4');
  await page.waitForSelector('body[data-ply="2"]');
  await shown(await page.getAttribute('body', 'data-fen'));
  await page.close();
});
