// The page: talks to the server over one WebSocket, shows the board, the move
// list, Velmor's thinking, its analysis and review, and the overlays the user
// turned on, always for the position shown.

import { Chessboard, COLOR, INPUT_EVENT_TYPE, FEN } from '/vendor/cm-chessboard/src/Chessboard.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from '/vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { drawOverlays, escapeHtml } from '/overlays.js';
import { drawGraph } from '/graph.js';

const $ = (id) => document.getElementById(id);

const board = new Chessboard($('board'), {
  position: FEN.start,
  assetsUrl: '/vendor/cm-chessboard/assets/',
  style: { cssClass: 'default', showCoordinates: true, animationDuration: 150 },
  extensions: [{ class: PromotionDialog }],
});

let ws = null;
let state = null;
let orientation = 'w';
let results = {}; // overlay kind -> last answer for the position shown
let analysis = null; // the last analysis message for the position shown
let loadingPgn = false; // a PGN was sent: the next game is that one
let wantedPly = null; // the ply last asked for, until a state shows it
const active = new Set();

function send(msg) {
  if (ws && ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify(msg));
}

function banner(text) {
  $('banner').hidden = !text;
  $('banner').textContent = text || '';
}

function showError(id, text) {
  $(id).hidden = !text;
  $(id).textContent = text || '';
}

function connect() {
  ws = new WebSocket(`ws://${location.host}/ws`);
  ws.onmessage = (ev) => onMessage(JSON.parse(ev.data));
  ws.onclose = () => {
    setEngineStatus(false, 'disconnected from the Studio server');
    // A refusal (too many tabs) came as a message before the close: keep it.
    if ($('banner').hidden) banner('The connection to the Studio server is closed. Reload the page when it runs again.');
  };
}

function setEngineStatus(ok, text) {
  $('engine-status').textContent = text;
  $('engine-status').classList.toggle('bad', !ok);
}

// The strength levels: the engine's UCI_Elo range in steps of 100.
function fillLevels(range) {
  const sel = $('elo');
  const keep = sel.value;
  sel.replaceChildren(new Option('full strength', ''));
  if (range) {
    const levels = [range.min];
    for (let e = Math.ceil((range.min + 1) / 100) * 100; e < range.max; e += 100) levels.push(e);
    levels.push(range.max);
    for (const e of levels) sel.append(new Option(`Elo ${e}`, String(e)));
  }
  sel.value = [...sel.options].some((o) => o.value === keep) ? keep : '';
  syncMode();
}

function onMessage(msg) {
  switch (msg.type) {
    case 'engine':
      if (msg.ok) {
        setEngineStatus(true, 'Velmor is running');
        $('engine-pid').textContent = msg.pid;
        fillLevels(msg.elo);
        banner('');
      } else {
        setEngineStatus(false, 'no engine');
        $('engine-pid').textContent = '—';
        banner(msg.message);
      }
      break;
    case 'state': return onState(msg);
    case 'info': return onInfo(msg);
    case 'analysis':
      if (state && msg.ply === state.ply && msg.fen === state.fen) {
        analysis = msg;
        drawAnalysis();
      }
      break;
    case 'review':
      $('review-progress').max = msg.total;
      $('review-progress').value = msg.done;
      break;
    case 'inspect':
      if (state && msg.ply === state.ply && (msg.unavailable || msg.fen === state.fen)) {
        results[msg.kind] = msg;
        redrawOverlays();
      }
      break;
    case 'error':
      if (msg.where === 'fen' || msg.where === 'settings') showError('fen-error', msg.message);
      else if (msg.where === 'pgn') {
        loadingPgn = false;
        showError('pgn-error', msg.message);
      } else if (msg.where === 'review') showError('review-error', msg.message);
      else $('status').textContent = msg.message;
      break;
  }
}

function fmtClock(ms) {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

let clockTimer = null;
let clockShownAt = 0;
function drawClocks() {
  const top = orientation === 'w' ? 'b' : 'w';
  const bottom = orientation === 'w' ? 'w' : 'b';
  const velmor = state.settings.elo ? `Velmor ${state.settings.elo}` : 'Velmor';
  const name = (c) => (state.mode === 'analysis' ? '' : (c === state.settings.color ? 'You' : velmor) + ' ') + (c === 'w' ? '(White)' : '(Black)');
  for (const [id, c] of [['clock-top', top], ['clock-bottom', bottom]]) {
    let text = name(c);
    if (state.clocks) {
      let ms = state.clocks[c];
      if (state.clockRunning === c) ms -= Date.now() - clockShownAt;
      text += '  ' + fmtClock(ms);
    }
    $(id).textContent = text;
    $(id).classList.toggle('running', state.clockRunning === c);
  }
}

function resetThinking() {
  for (const id of ['t-depth', 't-score', 't-nodes', 't-nps', 't-pv']) $(id).textContent = '—';
}

// A new game: nothing of the last one stays on screen.
function onNewGame() {
  resetThinking();
  showError('fen-error', '');
  showError('pgn-error', '');
  showError('review-error', '');
  if (!loadingPgn) $('pgn').value = '';
  loadingPgn = false;
}

function onState(s) {
  const newGame = !state || state.gameId !== s.gameId;
  const moved = !state || state.ply !== s.ply || state.fen !== s.fen;
  if (newGame) onNewGame();
  else if (s.thinking && !state.thinking) resetThinking();
  if (newGame || s.ply === wantedPly || !state || s.length !== state.length) wantedPly = null;
  state = s;
  clockShownAt = Date.now();
  if (moved) {
    results = {};
    analysis = null;
  } else {
    // An overlay that was unavailable (Velmor thinking) is asked again.
    for (const k of Object.keys(results)) if (results[k].unavailable) delete results[k];
  }
  board.setPosition(s.fen, true);
  drawMoves();
  drawStatus();
  document.body.dataset.ply = s.ply;
  document.body.dataset.fen = s.fen;
  document.body.dataset.mode = s.mode;
  $('analyse').checked = s.analysis.on;
  $('lines').value = String(s.analysis.lines);
  drawReview();
  drawAnalysis();
  drawClocks();
  clearInterval(clockTimer);
  if (s.clockRunning) clockTimer = setInterval(drawClocks, 250);
  board.disableMoveInput();
  if (s.legal.length) board.enableMoveInput(onMoveInput, s.turn === 'w' ? COLOR.white : COLOR.black);
  requestOverlays();
}

function drawStatus() {
  const s = state;
  let status;
  const at = s.ply < s.length ? ` (showing move ${s.ply} of ${s.length})` : '';
  if (s.review && s.review.running) status = 'Reviewing the game…';
  else if (s.mode === 'analysis') {
    const shown = s.shownStatus;
    status = shown.over ? `Analysis: ${shown.result} (${shown.reason})` : `Analysis: ${s.turn === 'w' ? 'White' : 'Black'} to move${at}`;
  } else if (s.status.over) status = `Game over: ${s.status.result} (${s.status.reason})${at}`;
  else if (s.thinking) status = `Velmor is thinking…${at}`;
  else if (s.turn === s.settings.color && s.legal.length) {
    status = s.ply < s.length ? `Showing move ${s.ply} of ${s.length}: a move here takes back the later ones`
      : `Your move${s.shownStatus.check ? ' (you are in check)' : ''}`;
  }
  else status = `Velmor to move${at}`;
  $('status').textContent = status;
  $('status').dataset.over = s.status.over ? '1' : '0';
  $('status').dataset.thinking = s.thinking ? '1' : '0';
}

// The moves as a list: number, White's move, Black's move; a click shows the
// position after that move; review marks follow the move.
function drawMoves() {
  const s = state;
  const list = $('moves');
  const marks = s.review && !s.review.running ? s.review.moves : null;
  const parts = [];
  const firstBlack = s.startFen.split(' ')[1] === 'b';
  const first = Number(s.startFen.split(' ')[5]);
  for (let i = 0; i < s.history.length; i++) {
    const black = (i % 2 === 1) !== firstBlack;
    const n = first + Math.floor((i + (firstBlack ? 1 : 0)) / 2);
    if (!black) parts.push(`<span class="num">${n}.</span>`);
    else if (i === 0) parts.push(`<span class="num">${n}…</span>`);
    const m = marks && marks[i];
    const cls = ['move', s.ply === i + 1 ? 'current' : '', m && m.kind ? m.kind : ''].join(' ');
    const mark = m && m.mark ? `<span class="mark">${m.mark}</span>` : '';
    parts.push(`<span class="${cls}" data-ply="${i + 1}">${escapeHtml(s.history[i])}${mark}</span>`);
  }
  list.innerHTML = parts.join(' ') || '<span class="num">no moves yet</span>';
  const cur = list.querySelector('.current');
  if (cur) cur.scrollIntoView({ block: 'nearest' });
}

function onInfo(info) {
  if (info.depth !== undefined) $('t-depth').textContent = info.depth;
  if (info.scoreText) $('t-score').textContent = info.scoreText;
  if (info.nodes !== undefined) $('t-nodes').textContent = info.nodes.toLocaleString('en');
  if (info.nps !== undefined) $('t-nps').textContent = `${Math.round(info.nps / 1000).toLocaleString('en')} kn/s`;
  if (info.pv) $('t-pv').textContent = (info.pvSan && info.pvSan.length ? info.pvSan : info.pv).join(' ');
}

// The analysis lines, the best move's arrow and the evaluation bar.
function drawAnalysis() {
  const on = state && state.analysis.on && state.mode === 'analysis';
  const a = on ? analysis : null;
  const list = $('lines-list');
  list.dataset.fen = a ? a.fen : '';
  if (!a) {
    const over = state && state.shownStatus.over;
    list.innerHTML = !on ? '' : over ? `<div class="line">${escapeHtml(`${state.shownStatus.result} (${state.shownStatus.reason})`)}</div>` : '<div class="line">thinking…</div>';
    $('a-stats').textContent = '';
  } else {
    list.innerHTML = a.lines.map((l) => `<div class="line" data-multipv="${l.multipv}" data-move="${escapeHtml(l.pv[0])}"><span class="score">${escapeHtml(l.scoreText)}</span><span class="depth">d${l.depth}</span><span class="pv">${escapeHtml((l.pvSan.length ? l.pvSan : l.pv).join(' '))}</span></div>`).join('');
    $('a-stats').textContent = `depth ${a.depth}, ${a.nodes.toLocaleString('en')} nodes, ${Math.round(a.nps / 1000).toLocaleString('en')} kn/s`;
  }
  drawEvalBar();
  redrawOverlays();
}

// The score of the position shown: the analysis' best line, else the
// review's, else Velmor's own after its move.
function shownEval() {
  if (analysis && state.analysis.on && analysis.lines.length) return { value: analysis.lines[0].value, text: analysis.lines[0].scoreText };
  const r = state.review;
  if (r && !r.running && r.evals[state.ply]) return { value: r.evals[state.ply].value, text: r.evals[state.ply].text };
  const own = state.scores.find((p) => p.ply === state.ply);
  return own ? { value: own.white, text: own.text } : null;
}

function drawEvalBar() {
  const e = shownEval();
  const bar = $('evalbar');
  const v = e ? e.value : 0;
  // 50% at equality; +-5 pawns fill 95% / 5%.
  const white = Math.max(5, Math.min(95, 50 + v / 11.1));
  $('evalbar-fill').style.height = `${orientation === 'w' ? white : 100 - white}%`;
  $('evalbar-fill').style.background = orientation === 'w' ? '#f2f2f2' : '#3a3a3a';
  bar.style.background = orientation === 'w' ? '#3a3a3a' : '#f2f2f2';
  bar.dataset.cp = e ? String(v) : '';
  // The score is written at the end of the side ahead, in a colour that shows on it.
  bar.dataset.leader = v >= 0 ? 'w' : 'b';
  bar.dataset.end = (v >= 0) === (orientation === 'w') ? 'bottom' : 'top';
  $('evalbar-text').textContent = e ? e.text.replace(/^\+/, '') : '';
}

function drawReview() {
  const r = state.review;
  const running = !!(r && r.running);
  $('review-cancel').hidden = !running;
  $('review-progress').hidden = !running;
  $('review').disabled = running || state.length === 0;
  if (running) {
    $('review-progress').max = r.total;
    $('review-progress').value = r.done;
  }
  const points = r && !running
    ? r.evals.map((e, ply) => ({ ply, value: e.value, text: e.text, kind: ply > 0 ? r.moves[ply - 1].kind : null }))
    : state.scores.map((p) => ({ ply: p.ply, value: p.white, text: p.text }));
  drawGraph($('graph'), points, Math.max(state.length, 1), state.ply, (ply) => send({ type: 'goto', ply }));
  const box = $('review-summary');
  if (!r || running) {
    box.innerHTML = running ? '' : '<span class="thresholds">Velmor scores every position; the marks come from the score each move lost.</span>';
    return;
  }
  const row = (side) => `<tr><td>${side === 'w' ? 'White' : 'Black'}</td>${['inaccuracy', 'mistake', 'blunder'].map((k) => `<td class="${k}" data-side="${side}" data-kind="${k}">${r.counts[side][k]}</td>`).join('')}<td>${r.acpl[side]}</td></tr>`;
  const items = r.moves.filter((m) => m.kind).map((m) => {
    const n = moveLabel(m.ply);
    const best = m.bestSan ? `, better ${escapeHtml(m.bestSan)}` : '';
    return `<div class="item ${m.kind}" data-ply="${m.ply - 1}">${n} ${escapeHtml(m.san)}${m.mark}: ${m.kind}, ${(m.loss / 100).toFixed(2)} lost${best}</div>`;
  });
  box.innerHTML = `<table><tr><th></th><th class="inaccuracy">?! inaccuracies</th><th class="mistake">? mistakes</th><th class="blunder">?? blunders</th><th title="average centipawn loss">avg loss</th></tr>${row('w')}${row('b')}</table>`
    + `<div class="review-list">${items.join('') || 'no marked move'}</div>`
    + `<div class="thresholds">${r.movetime} ms a move. Marks by the score the mover lost, scores held within ±5 pawns: ?! from 0.50, ? from 1.00, ?? from 2.00. A click on a marked move shows the position before it and the better move.</div>`;
}

function moveLabel(ply) {
  const firstBlack = state.startFen.split(' ')[1] === 'b';
  const first = Number(state.startFen.split(' ')[5]);
  const i = ply - 1;
  const black = (i % 2 === 1) !== firstBlack;
  const n = first + Math.floor((i + (firstBlack ? 1 : 0)) / 2);
  return black ? `${n}…` : `${n}.`;
}

// The arrow on the board: the analysis' best move, else the review's better
// move where the next move was marked.
function bestArrow() {
  if (!state) return null;
  if (analysis && state.analysis.on && analysis.lines.length) {
    const mv = analysis.lines[0].pv[0];
    return { from: mv.slice(0, 2), to: mv.slice(2, 4) };
  }
  const r = state.review;
  const next = r && !r.running ? r.moves[state.ply] : null;
  if (next && next.kind && next.best) return { from: next.best.slice(0, 2), to: next.best.slice(2, 4) };
  return null;
}

function onMoveInput(ev) {
  if (ev.type === INPUT_EVENT_TYPE.moveInputStarted) {
    return state.legal.some((m) => m.from === ev.squareFrom);
  }
  if (ev.type !== INPUT_EVENT_TYPE.validateMoveInput) return true;
  const moves = state.legal.filter((m) => m.from === ev.squareFrom && m.to === ev.squareTo);
  if (!moves.length) return false;
  if (moves[0].promotion) {
    const color = state.turn === 'w' ? COLOR.white : COLOR.black;
    board.showPromotionDialog(ev.squareTo, color, (r) => {
      if (r.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
        send({ type: 'move', uci: ev.squareFrom + ev.squareTo + r.piece.charAt(1) });
      } else {
        board.setPosition(state.fen, false);
      }
    });
    return true;
  }
  // No animation of the user's own move: the board takes the next click at once.
  ev.animate = false;
  send({ type: 'move', uci: moves[0].uci });
  return true;
}

function requestOverlays() {
  if (!state) return;
  for (const kind of active) {
    if (!results[kind]) send({ type: 'inspect', kind, ply: state.ply });
  }
  redrawOverlays();
}

function redrawOverlays() {
  const pending = state && state.thinking ? 'Velmor is thinking; shown after its move' : null;
  drawOverlays($('overlay'), $('inside-notes'), results, active, orientation, pending, bestArrow());
}

function settings() {
  const num = (id) => Number($(id).value);
  return {
    color: $('color').value,
    mode: $('mode').value,
    depth: num('depth'),
    minutes: num('minutes'),
    increment: num('increment'),
    elo: $('elo').value ? Number($('elo').value) : null,
  };
}

function setOrientation(c) {
  orientation = c;
  board.setOrientation(c === 'w' ? COLOR.white : COLOR.black);
  if (state) {
    drawClocks();
    drawEvalBar();
  }
  redrawOverlays();
}

// A strength level plays on the clock only.
function syncMode() {
  const level = $('elo').value !== '';
  $('mode').querySelector('option[value=depth]').disabled = level;
  if (level) $('mode').value = 'clock';
  document.body.classList.toggle('show-depth', $('mode').value === 'depth');
  document.body.classList.toggle('show-clock', $('mode').value === 'clock');
}

// Keys pressed faster than the states come step from the ply last asked for.
function shownPly() {
  return wantedPly === null ? state.ply : wantedPly;
}

function go(ply) {
  if (!state || ply < 0 || ply > state.length || ply === shownPly()) return;
  wantedPly = ply;
  send({ type: 'goto', ply });
}

$('mode').addEventListener('change', syncMode);
$('elo').addEventListener('change', syncMode);
$('new').addEventListener('click', () => {
  showError('fen-error', '');
  const s = settings();
  setOrientation(s.color);
  send({ type: 'new', settings: s, fen: $('fen').value.trim() });
});
$('play-here').addEventListener('click', () => {
  const s = settings();
  setOrientation(s.color);
  send({ type: 'play', settings: s });
});
$('undo').addEventListener('click', () => send({ type: 'undo' }));
$('flip').addEventListener('click', () => setOrientation(orientation === 'w' ? 'b' : 'w'));
$('nav-start').addEventListener('click', () => go(0));
$('nav-back').addEventListener('click', () => state && go(shownPly() - 1));
$('nav-forward').addEventListener('click', () => state && go(shownPly() + 1));
$('nav-end').addEventListener('click', () => state && go(state.length));
$('moves').addEventListener('click', (ev) => {
  const m = ev.target.closest('.move');
  if (m) go(Number(m.dataset.ply));
});
// A click on an analysis line plays its first move.
$('lines-list').addEventListener('click', (ev) => {
  const l = ev.target.closest('.line[data-move]');
  if (l && state && state.legal.some((m) => m.uci === l.dataset.move)) send({ type: 'move', uci: l.dataset.move });
});
$('review-summary').addEventListener('click', (ev) => {
  const m = ev.target.closest('.item');
  if (m) go(Number(m.dataset.ply));
});
document.addEventListener('keydown', (ev) => {
  if (!state || ev.target.closest('input[type=text], input[type=number], textarea, select') || ev.altKey || ev.ctrlKey || ev.metaKey) return;
  const to = { ArrowLeft: shownPly() - 1, ArrowRight: shownPly() + 1, Home: 0, End: state.length }[ev.key];
  if (to === undefined) return;
  ev.preventDefault();
  go(to);
});
const sendAnalysis = () => send({ type: 'analysis', on: $('analyse').checked, lines: Number($('lines').value) });
$('analyse').addEventListener('change', sendAnalysis);
$('lines').addEventListener('change', sendAnalysis);
$('review').addEventListener('click', () => {
  showError('review-error', '');
  send({ type: 'review', movetime: Number($('movetime').value) });
});
$('review-cancel').addEventListener('click', () => send({ type: 'review-cancel' }));
$('pgn-load').addEventListener('click', () => {
  showError('pgn-error', '');
  loadingPgn = true;
  send({ type: 'pgn', pgn: $('pgn').value });
});
$('pgn-show').addEventListener('click', () => { if (state) $('pgn').value = state.pgn; });
$('pgn-save').addEventListener('click', () => {
  if (!state) return;
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([state.pgn], { type: 'application/x-chess-pgn' }));
  a.download = state.review && !state.review.running ? 'velmor-review.pgn' : 'velmor-game.pgn';
  a.click();
  URL.revokeObjectURL(a.href);
});
for (const box of document.querySelectorAll('input[name=overlay]')) {
  box.addEventListener('change', () => {
    if (box.checked) active.add(box.value);
    else active.delete(box.value);
    requestOverlays();
  });
}

syncMode();
connect();
