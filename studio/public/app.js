// The page: talks to the server over one WebSocket, shows the board, the move
// list, Velmor's thinking, its analysis and review, and the overlays the user
// turned on, always for the position shown.

import { Chessboard, COLOR, INPUT_EVENT_TYPE, FEN } from '/vendor/cm-chessboard/src/Chessboard.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from '/vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { Markers } from '/vendor/cm-chessboard/src/extensions/markers/Markers.js';
import { drawOverlays, escapeHtml } from '/overlays.js';
import { drawGraph } from '/graph.js';
import { whyTable, whyArithmetic, drawWhyLayer, whyLegend } from '/why.js';

const $ = (id) => document.getElementById(id);

const board = new Chessboard($('board'), {
  position: FEN.start,
  assetsUrl: '/vendor/cm-chessboard/assets/',
  style: { cssClass: 'default', showCoordinates: true, animationDuration: 150 },
  extensions: [{ class: PromotionDialog }, { class: Markers, props: { autoMarkers: null } }],
});

// What the board shows of the position: the last move and a king in check
// under the pieces; the selected piece and where it may go (captures with a
// ring, other moves with a dot).
const MARK = {
  last: { class: 'marker-last', slice: 'markerSquare' },
  check: { class: 'marker-check', slice: 'markerCircleFilled' },
  selected: { class: 'marker-selected', slice: 'markerSquare' },
  move: { class: 'marker-move', slice: 'markerDot', position: 'above' },
  capture: { class: 'marker-capture', slice: 'markerCircle', position: 'above' },
};

let ws = null;
let state = null;
let orientation = 'w';
let results = {}; // overlay kind -> last answer for the position shown
let analysis = null; // the last analysis message for the position shown
let loadingPgn = false; // a PGN was sent: the next game is that one
let loadedPgn = ''; // the text last loaded, for choosing another of its games
let wantedPly = null; // the ply last asked for, until a state shows it
let selected = null; // the square of the piece picked up, while it is
let fenEdited = false; // the FEN field holds the user's text, not the position's
let requestId = 0;
let errorRequest = null; // the request the error shown answers
const active = new Set();
// "Why this score": the table on or off, the term drawn on the board, the
// phase of the figures, and the steps and parts opened in the table.
const why = { on: false, layer: '', phase: 'bl', open: new Set() };

function send(msg) {
  if (ws && ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify(msg));
}

// A request of the user's, numbered: the server names in each state and error
// the last request it took, so that an error goes once a later one succeeds.
function act(msg) {
  send({ ...msg, id: ++requestId });
}

function banner(text) {
  $('banner').hidden = !text;
  $('banner').textContent = text || '';
}

const ERROR_BOXES = { fen: 'fen-error', settings: 'play-error', pgn: 'pgn-error', review: 'review-error' };

function clearErrors() {
  for (const id of Object.values(ERROR_BOXES)) {
    $(id).hidden = true;
    $(id).textContent = '';
  }
  errorRequest = null;
}

// One error at a time, beside the control it is about; it stays until a
// later request succeeds.
function showError(where, text, request = requestId) {
  clearErrors();
  const id = ERROR_BOXES[where];
  if (!id) {
    $('status').textContent = text;
    return;
  }
  $(id).hidden = false;
  $(id).textContent = text.charAt(0).toUpperCase() + text.slice(1);
  errorRequest = request;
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
        if (msg.kind === 'explain') drawWhy();
      }
      break;
    case 'error':
      if (msg.where === 'pgn') loadingPgn = false;
      showError(msg.where, msg.message, msg.request);
      break;
  }
}

function fmtClock(ms) {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

let clockTimer = null;
let clockShownAt = 0;

// The name of each side: the game's tag, else, in a game against Velmor,
// "You" for the user.
function playerName(c) {
  const tag = Object.fromEntries(state.tags);
  const name = tag[c === 'w' ? 'White' : 'Black'];
  const elo = tag[c === 'w' ? 'WhiteElo' : 'BlackElo'];
  const known = (v) => v && !/^[?\s-]*$/.test(v);
  let who = known(name) ? name : state.mode === 'play' && c === state.settings.color ? 'You' : '';
  if (known(elo)) who += ` ${elo}`;
  return who;
}

function drawClocks() {
  const top = orientation === 'w' ? 'b' : 'w';
  const bottom = orientation === 'w' ? 'w' : 'b';
  for (const [id, c] of [['plate-top', top], ['plate-bottom', bottom]]) {
    const plate = $(id);
    const side = c === 'w' ? 'White' : 'Black';
    const who = playerName(c);
    plate.querySelector('.who').innerHTML = who ? `${escapeHtml(who)} <span class="side">(${side})</span>` : `<span class="side">${side}</span>`;
    let clock = '';
    if (state.clocks) {
      let ms = state.clocks[c];
      if (state.clockRunning === c) ms -= Date.now() - clockShownAt;
      clock = fmtClock(ms);
    }
    plate.querySelector('.clock').textContent = clock;
    plate.dataset.color = c;
    plate.classList.toggle('running', state.clockRunning === c);
  }
}

// The game's tags beside the board: the known ones of the roster and a few more.
function drawTags() {
  const shown = ['Event', 'Site', 'Date', 'Round', 'Result', 'TimeControl', 'ECO', 'Opening'];
  const known = (k, v) => v && !/^[?.\s-]*$/.test(v) && !(k === 'TimeControl' && v === '-');
  const parts = state.tags.filter(([k, v]) => shown.includes(k) && known(k, v) && !(k === 'Result' && v === '*'))
    .map(([k, v]) => `<span data-tag="${k}" title="${k}">${escapeHtml(k === 'Round' ? `round ${v}` : k === 'TimeControl' ? `time ${v}` : v)}</span>`);
  $('game-tags').innerHTML = parts.join('');
}

function resetThinking() {
  for (const id of ['t-depth', 't-score', 't-nodes', 't-nps', 't-pv']) $(id).textContent = '—';
}

// A new game: nothing of the last one stays on screen.
function onNewGame(s) {
  resetThinking();
  if (!loadingPgn) $('pgn').value = '';
  loadingPgn = false;
  fenEdited = false;
  $('pgn-choice').hidden = !s.games;
  if (s.games) {
    $('pgn-game').replaceChildren(...s.games.labels.map((l, i) => new Option(l, String(i))));
    $('pgn-game').value = String(s.games.index);
  }
}

function onState(s) {
  const newGame = !state || state.gameId !== s.gameId;
  const moved = !state || state.ply !== s.ply || state.fen !== s.fen;
  if (newGame) onNewGame(s);
  else if (s.thinking && !state.thinking) resetThinking();
  // A take-back or a step through the moves: Velmor's last search is not
  // about the position shown. Velmor's own move keeps it on screen.
  else if (moved && !(s.length > state.length && s.ply === s.length)) resetThinking();
  if (errorRequest !== null && s.request > errorRequest) clearErrors();
  if (newGame || s.ply === wantedPly || !state || s.length !== state.length) wantedPly = null;
  const prev = state;
  state = s;
  clockShownAt = Date.now();
  if (moved) {
    results = {};
    analysis = null;
    selected = null;
  } else {
    // An overlay that was unavailable (Velmor thinking) is asked again.
    for (const k of Object.keys(results)) if (results[k].unavailable) delete results[k];
  }
  // Only a move or a step of one ply is animated: a new game or a jump is
  // drawn at once, so that the board never lags behind a queue of animations.
  const oneStep = prev && !newGame && Math.abs(prev.ply - s.ply) === 1;
  board.setPosition(s.fen, oneStep);
  if (!fenEdited || document.activeElement !== $('fen')) {
    $('fen').value = s.fen;
    fenEdited = false;
  }
  drawMoves();
  drawStatus();
  drawTags();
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
  drawMarkers();
  requestOverlays();
}

// The square of the king of the side to move, from a FEN.
function kingSquare(fen) {
  const [placement, turn] = fen.split(' ');
  const king = turn === 'w' ? 'K' : 'k';
  const ranks = placement.split('/');
  for (let r = 0; r < 8; r++) {
    let f = 0;
    for (const ch of ranks[r]) {
      if (/\d/.test(ch)) f += Number(ch);
      else {
        if (ch === king) return 'abcdefgh'[f] + (8 - r);
        f++;
      }
    }
  }
  return null;
}

function drawMarkers() {
  board.removeMarkers();
  if (!state) return;
  if (state.lastMove) {
    board.addMarker(MARK.last, state.lastMove.from);
    board.addMarker(MARK.last, state.lastMove.to);
  }
  const shown = state.shownStatus;
  if (shown.check || shown.reason === 'checkmate') {
    const k = kingSquare(state.fen);
    if (k) board.addMarker(MARK.check, k);
  }
  if (selected) {
    board.addMarker(MARK.selected, selected);
    for (const m of state.legal) {
      if (m.from !== selected || (m.promotion && m.promotion !== 'q')) continue;
      board.addMarker(m.san.includes('x') ? MARK.capture : MARK.move, m.to);
    }
  }
}

// "5. exd5", "9… Nxc2+": the move that led to a ply, with its number.
function moveName(ply) {
  return `${moveLabel(ply)} ${state.history[ply - 1]}`;
}

function drawStatus() {
  const s = state;
  let status;
  const where = s.ply === 0 ? 'at the start' : `after ${moveName(s.ply)}`;
  const at = s.ply < s.length ? ` (${where}; the line goes on to ${moveName(s.length)})` : '';
  if (s.review && s.review.running) status = 'Reviewing the game…';
  else if (s.mode === 'analysis') {
    const shown = s.shownStatus;
    status = shown.over ? `Analysis: ${shown.result} (${shown.reason})` : `Analysis: ${s.turn === 'w' ? 'White' : 'Black'} to move${at}`;
  } else if (s.status.over) status = `Game over: ${s.status.result} (${s.status.reason})${at}`;
  else if (s.thinking) status = `Velmor is thinking…${at}`;
  else if (s.turn === s.settings.color && s.legal.length) {
    status = s.ply < s.length ? `${where.charAt(0).toUpperCase()}${where.slice(1)}: a move here takes back the later ones`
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
  // The list scrolls to the move shown; the page itself does not move.
  const cur = list.querySelector('.current');
  if (cur && (cur.offsetTop < list.scrollTop || cur.offsetTop + cur.offsetHeight > list.scrollTop + list.clientHeight)) {
    list.scrollTop = cur.offsetTop - list.clientHeight / 2;
  }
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

// The bar's text, short enough for the bar: one decimal below 100 pawns,
// mates as #N; the full score is in the bar's title.
function barText(text) {
  if (!/^[+-]?\d/.test(text) || /^[01]-[01]$|^1\/2/.test(text)) return text;
  const p = Number(text);
  return Math.abs(p) < 100 ? p.toFixed(1) : String(Math.round(p));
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
  $('evalbar-text').textContent = e ? barText(e.text) : '';
  bar.title = e ? `evaluation ${e.text}, White's view` : "evaluation, White's view";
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
  const named = points.map((p) => ({ ...p, name: p.ply === 0 ? 'start' : moveName(p.ply) }));
  drawGraph($('graph'), named, Math.max(state.length, 1), state.ply, (ply) => go(ply));
  const box = $('review-summary');
  if (!r || running) {
    box.innerHTML = running ? '' : '<span class="thresholds">Velmor scores every position; the marks come from the score each move lost.</span>';
    return;
  }
  const row = (side) => `<tr><td>${side === 'w' ? 'White' : 'Black'}</td>${['inaccuracy', 'mistake', 'blunder'].map((k) => `<td class="${k}" data-side="${side}" data-kind="${k}">${r.counts[side][k]}</td>`).join('')}<td class="loss" data-side="${side}">${(r.acpl[side] / 100).toFixed(2)}</td></tr>`;
  const items = r.moves.filter((m) => m.kind).map((m) => {
    const n = moveLabel(m.ply);
    const best = m.bestSan ? `, better ${escapeHtml(m.bestSan)}` : '';
    return `<div class="item ${m.kind}" data-ply="${m.ply - 1}"><span class="head">${n} ${escapeHtml(m.san)}${m.mark}: ${m.kind}, ${(m.loss / 100).toFixed(2)} lost${best}</span>${whyLine(m.why, r.noise)}</div>`;
  });
  box.innerHTML = `<table><tr><th></th><th class="inaccuracy">?! inaccuracies</th><th class="mistake">? mistakes</th><th class="blunder">?? blunders</th><th title="the score a move lost on average, in pawns">avg loss</th></tr>${row('w')}${row('b')}</table>`
    + `<div class="review-list">${items.join('') || 'no marked move'}</div>`
    + `<div class="thresholds">${r.movetime / 1000} s a move. Marks by the score the mover lost, in pawns, scores held within ±5: ?! from 0.50, ? from 1.00, ?? from 2.00. A click on a marked move shows the position before it and the better move.`
    + ` Why: the terms of Velmor's evaluation that differ most for the mover between the line played (the move, then Velmor's line) and the better line (Velmor's); the evaluation is static, so each line is read at its last quiet position (no check, nothing to take at once). A term counts from ${(r.noise / 100).toFixed(2)}.</div>`;
}

// Why a marked move lost, and which positions say so.
function whyLine(w, noise) {
  if (!w) return '';
  const cap = (t) => t.charAt(0).toUpperCase() + t.slice(1);
  if (w.line) return `<div class="why-line"><span class="sentence">${escapeHtml(cap(w.sentence))}</span>: <span class="compared">${escapeHtml(w.line)}</span></div>`;
  const said = w.sentence ? `<span class="sentence">${escapeHtml(cap(w.sentence))}</span>`
    : `<span class="sentence none">${w.unavailable ? `Not explained (${escapeHtml(w.unavailable)})` : `No term differs by ${(noise / 100).toFixed(2)} or more`}</span>`;
  return `<div class="why-line">${said} <span class="compared">(${escapeHtml(w.compared)})</span></div>`;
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
    const ok = state.legal.some((m) => m.from === ev.squareFrom);
    selected = ok ? ev.squareFrom : null;
    drawMarkers();
    return ok;
  }
  if (ev.type === INPUT_EVENT_TYPE.moveInputCanceled) {
    selected = null;
    drawMarkers();
    return true;
  }
  if (ev.type !== INPUT_EVENT_TYPE.validateMoveInput) return true;
  selected = null;
  const moves = state.legal.filter((m) => m.from === ev.squareFrom && m.to === ev.squareTo);
  if (!moves.length) {
    drawMarkers();
    return false;
  }
  if (moves[0].promotion) {
    const color = state.turn === 'w' ? COLOR.white : COLOR.black;
    board.showPromotionDialog(ev.squareTo, color, (r) => {
      if (r.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
        act({ type: 'move', uci: ev.squareFrom + ev.squareTo + r.piece.charAt(1) });
      } else {
        board.setPosition(state.fen, false);
        drawMarkers();
      }
    });
    return true;
  }
  // No animation of the user's own move: the board takes the next click at once.
  ev.animate = false;
  act({ type: 'move', uci: moves[0].uci });
  return true;
}

function requestOverlays() {
  if (!state) return;
  for (const kind of active) {
    if (!results[kind]) send({ type: 'inspect', kind, ply: state.ply });
  }
  if ((why.on || why.layer) && !results.explain) send({ type: 'inspect', kind: 'explain', ply: state.ply });
  redrawOverlays();
  drawWhy();
}

function redrawOverlays() {
  const pending = state && state.thinking ? 'Velmor is thinking; shown after its move' : null;
  const r = results.explain;
  let drawn = null;
  const under = why.layer && r && r.data ? (svg) => { drawn = drawWhyLayer(svg, r.data, why.layer, why.phase, orientation); } : null;
  drawOverlays($('overlay'), $('inside-notes'), results, active, orientation, pending, bestArrow(), under);
  const legend = !why.layer ? '' : drawn ? whyLegend(r.data, why.layer, why.phase, drawn) : `<span class="text">${whyWaiting(r)}</span>`;
  const box = $('why-legend');
  box.hidden = !legend;
  if (box.innerHTML !== legend) box.innerHTML = legend;
  box.dataset.fen = drawn ? r.fen : '';
}

function whyWaiting(r) {
  if (r && r.unavailable) return `${escapeHtml(r.unavailable)}; explained again when the engine is free.`;
  return state && state.thinking ? 'Velmor is thinking; explained after its move.' : 'asking the engine…';
}

// The table of the position shown, redrawn when the position, its answer or
// the user's choices change (not with each batch of analysis lines).
function drawWhy() {
  const body = $('why-body');
  const r = results.explain;
  const ready = why.on && r && r.data;
  body.dataset.fen = ready ? r.fen : '';
  if (!why.on) body.innerHTML = '';
  else if (!ready) body.innerHTML = `<div class="note">${whyWaiting(r)}</div>`;
  else {
    body.innerHTML = whyTable(r.data, why.phase, why.open) + whyArithmetic(r.data)
      + '<div class="thresholds">Each colour\'s figures from its own side (a bonus positive, a penalty negative), in pawns; the kings\' 100.00 each (pieces, king-value) cancel in the difference. Blended: each phase\'s figure by its weight, shown rounded; the engine truncates only the final difference. A step opens to its parts, a part to its phases and squares.</div>';
  }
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
    name: $('username').value.trim(),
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
  act({ type: 'goto', ply });
}

function setUp() {
  const fen = $('fen').value.trim();
  if (!fen) return showError('fen', 'the FEN field is empty: paste a position into it first');
  $('fen').blur();
  act({ type: 'setup', fen });
}

$('mode').addEventListener('change', syncMode);
$('elo').addEventListener('change', syncMode);
$('new').addEventListener('click', () => {
  const s = settings();
  setOrientation(s.color);
  act({ type: 'new', settings: s });
});
$('play-here').addEventListener('click', () => {
  const s = settings();
  setOrientation(s.color);
  act({ type: 'play', settings: s });
});
$('undo').addEventListener('click', () => act({ type: 'undo' }));
$('fen').addEventListener('input', () => { fenEdited = true; });
$('fen').addEventListener('keydown', (ev) => {
  if (ev.key === 'Enter') setUp();
  if (ev.key === 'Escape' && state) {
    fenEdited = false;
    $('fen').value = state.fen;
  }
});
$('fen-setup').addEventListener('click', setUp);
$('fen-copy').addEventListener('click', async () => {
  const text = state ? state.fen : $('fen').value;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    $('fen').value = text;
    $('fen').select();
    document.execCommand('copy');
  }
  $('fen-copy').textContent = 'Copied';
  setTimeout(() => { $('fen-copy').textContent = 'Copy'; }, 1500);
});
$('username').value = localStorage.getItem('velmor-studio-name') || '';
$('username').addEventListener('change', () => localStorage.setItem('velmor-studio-name', $('username').value.trim()));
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
  if (l && state && state.legal.some((m) => m.uci === l.dataset.move)) act({ type: 'move', uci: l.dataset.move });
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
const sendAnalysis = () => act({ type: 'analysis', on: $('analyse').checked, lines: Number($('lines').value) });
$('analyse').addEventListener('change', sendAnalysis);
$('lines').addEventListener('change', sendAnalysis);
$('review').addEventListener('click', () => act({ type: 'review', movetime: Number($('movetime').value) }));
$('review-cancel').addEventListener('click', () => act({ type: 'review-cancel' }));
// An empty box changes nothing: the game on the board stays.
$('pgn-load').addEventListener('click', () => {
  const text = $('pgn').value;
  if (!text.trim()) return showError('pgn', 'the PGN box is empty: paste a game into it first');
  loadingPgn = true;
  loadedPgn = text;
  act({ type: 'pgn', pgn: text });
});
$('pgn-game').addEventListener('change', () => {
  loadingPgn = true;
  $('pgn').value = loadedPgn;
  act({ type: 'pgn', pgn: loadedPgn, game: Number($('pgn-game').value) });
});
$('pgn-show').addEventListener('click', () => { if (state) $('pgn').value = state.pgn; });
$('pgn-save').addEventListener('click', () => {
  if (!state) return;
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([state.pgn], { type: 'application/x-chess-pgn' }));
  a.download = state.review && !state.review.running ? 'velmor-review.pgn' : 'velmor-game.pgn';
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
});
$('why').addEventListener('change', () => {
  why.on = $('why').checked;
  requestOverlays();
});
$('why-layer').addEventListener('change', () => {
  why.layer = $('why-layer').value;
  requestOverlays();
});
$('why-phase').addEventListener('change', () => {
  why.phase = $('why-phase').value;
  redrawOverlays();
  drawWhy();
});
$('why-body').addEventListener('click', (ev) => {
  const t = ev.target.closest('[data-open]');
  if (!t) return;
  const key = t.dataset.open;
  if (why.open.has(key)) why.open.delete(key);
  else why.open.add(key);
  drawWhy();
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
