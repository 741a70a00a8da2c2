// The page: talks to the server over one WebSocket, shows the board, the
// engine's thinking and the overlays the user turned on.

import { Chessboard, COLOR, INPUT_EVENT_TYPE, FEN } from '/vendor/cm-chessboard/src/Chessboard.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from '/vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { drawOverlays } from '/overlays.js';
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

function onMessage(msg) {
  switch (msg.type) {
    case 'engine':
      if (msg.ok) {
        setEngineStatus(true, 'Velmor is running');
        $('engine-pid').textContent = msg.pid;
        banner('');
      } else {
        setEngineStatus(false, 'no engine');
        $('engine-pid').textContent = '—';
        banner(msg.message);
      }
      break;
    case 'state': return onState(msg);
    case 'info': return onInfo(msg);
    case 'inspect':
      if (state && msg.ply === state.ply && (msg.unavailable || msg.fen === state.fen)) {
        results[msg.kind] = msg;
        redrawOverlays();
      }
      break;
    case 'error':
      if (msg.where === 'fen' || msg.where === 'settings') showError('fen-error', msg.message);
      else if (msg.where === 'pgn') showError('pgn-error', msg.message);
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
  const name = (c) => (c === state.settings.color ? 'You' : 'Velmor') + (c === 'w' ? ' (White)' : ' (Black)');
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

function onState(s) {
  const moved = !state || state.ply !== s.ply || state.fen !== s.fen;
  if (s.thinking && !(state && state.thinking)) {
    for (const id of ['t-depth', 't-score', 't-nodes', 't-nps', 't-pv']) $(id).textContent = '—';
  }
  state = s;
  clockShownAt = Date.now();
  if (moved) results = {};
  board.setPosition(s.fen, true);
  $('moves').innerHTML = '';
  for (let i = 0; i < s.history.length; i += 2) {
    const li = document.createElement('li');
    li.textContent = s.history[i] + (s.history[i + 1] ? '  ' + s.history[i + 1] : '');
    $('moves').append(li);
  }
  $('moves').scrollTop = $('moves').scrollHeight;
  let status;
  if (s.status.over) status = `Game over: ${s.status.result} (${s.status.reason})`;
  else if (s.thinking) status = 'Velmor is thinking…';
  else if (s.turn === s.settings.color) status = `Your move${s.status.check ? ' (you are in check)' : ''}`;
  else status = 'Velmor to move';
  $('status').textContent = status;
  $('status').dataset.over = s.status.over ? '1' : '0';
  $('status').dataset.thinking = s.thinking ? '1' : '0';
  document.body.dataset.ply = s.ply;
  document.body.dataset.fen = s.fen;
  drawGraph($('graph'), s.scores, Math.max(s.ply, 1));
  drawClocks();
  clearInterval(clockTimer);
  if (s.clockRunning) clockTimer = setInterval(drawClocks, 250);
  board.disableMoveInput();
  if (s.legal.length) board.enableMoveInput(onMoveInput, s.turn === 'w' ? COLOR.white : COLOR.black);
  requestOverlays();
}

function onInfo(info) {
  if (info.depth !== undefined) $('t-depth').textContent = info.depth;
  if (info.scoreText) $('t-score').textContent = info.scoreText;
  if (info.nodes !== undefined) $('t-nodes').textContent = info.nodes.toLocaleString('en');
  if (info.nps !== undefined) $('t-nps').textContent = `${Math.round(info.nps / 1000).toLocaleString('en')} kn/s`;
  if (info.pv) $('t-pv').textContent = (info.pvSan && info.pvSan.length ? info.pvSan : info.pv).join(' ');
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
  drawOverlays($('overlay'), $('inside-notes'), results, active, orientation, pending);
}

function settings() {
  const num = (id) => Number($(id).value);
  return {
    color: $('color').value,
    mode: $('mode').value,
    depth: num('depth'),
    minutes: num('minutes'),
    increment: num('increment'),
  };
}

function setOrientation(c) {
  orientation = c;
  board.setOrientation(c === 'w' ? COLOR.white : COLOR.black);
  if (state) drawClocks();
  redrawOverlays();
}

function syncMode() {
  document.body.classList.toggle('show-depth', $('mode').value === 'depth');
  document.body.classList.toggle('show-clock', $('mode').value === 'clock');
}

$('mode').addEventListener('change', syncMode);
$('new').addEventListener('click', () => {
  showError('fen-error', '');
  const s = settings();
  setOrientation(s.color);
  send({ type: 'new', settings: s, fen: $('fen').value.trim() });
});
$('undo').addEventListener('click', () => send({ type: 'undo' }));
$('flip').addEventListener('click', () => setOrientation(orientation === 'w' ? 'b' : 'w'));
$('pgn-load').addEventListener('click', () => {
  showError('pgn-error', '');
  send({ type: 'pgn', pgn: $('pgn').value });
});
$('pgn-show').addEventListener('click', () => { if (state) $('pgn').value = state.pgn; });
$('pgn-save').addEventListener('click', () => {
  if (!state) return;
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([state.pgn + '\n'], { type: 'application/x-chess-pgn' }));
  a.download = 'velmor-game.pgn';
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
