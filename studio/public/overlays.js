// Draws the engine's diagnostics on an SVG laid over the board (800 x 800,
// 100 per square), and writes a short reading of each below the board.

const NS = 'http://www.w3.org/2000/svg';
const FILES = 'abcdefgh';
const COLORS = {
  gain: '#1b8a3a', even: '#6b6b6b', loss: '#c0142a',
  move: '#44546a', check: '#c0142a', evasion: '#e07b00', best: '#1560bd',
};

export function el(name, attrs = {}, text) {
  const e = document.createElementNS(NS, name);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

// Top-left corner of a square for the board's orientation.
export function corner(square, orientation) {
  const f = FILES.indexOf(square[0]);
  const r = Number(square[1]) - 1;
  return orientation === 'w' ? [f * 100, (7 - r) * 100] : [(7 - f) * 100, r * 100];
}

function centre(square, orientation) {
  const [x, y] = corner(square, orientation);
  return [x + 50, y + 50];
}

function defs(svg) {
  const d = el('defs');
  for (const [name, color] of Object.entries(COLORS)) {
    const m = el('marker', { id: `head-${name}`, viewBox: '0 0 10 10', refX: 6, refY: 5, markerWidth: 3.2, markerHeight: 3.2, orient: 'auto-start-reverse' });
    m.append(el('path', { d: 'M0,0 L10,5 L0,10 z', fill: color }));
    d.append(m);
  }
  svg.append(d);
}

function arrow(svg, move, orientation, colorName, width, extra = {}) {
  const [x1, y1] = centre(move.from, orientation);
  const [x2, y2] = centre(move.to, orientation);
  const len = Math.hypot(x2 - x1, y2 - y1);
  const cut = Math.min(28, len / 3);
  const ex = x2 - ((x2 - x1) * cut) / len;
  const ey = y2 - ((y2 - y1) * cut) / len;
  const g = el('g', { class: `arrow ${colorName}`, 'data-from': move.from, 'data-to': move.to, ...extra });
  g.append(el('line', {
    x1, y1, x2: ex, y2: ey, stroke: COLORS[colorName], 'stroke-width': width,
    'stroke-linecap': 'round', opacity: 0.78, 'marker-end': `url(#head-${colorName})`,
  }));
  svg.append(g);
  return { g, x1, y1, x2, y2 };
}

function tag(g, x, y, text, color) {
  const w = 16 + 13 * text.length;
  g.append(el('rect', { x: x - w / 2, y: y - 17, width: w, height: 32, rx: 16, fill: color, class: 'tag-bg' }));
  g.append(el('text', { x, y: y + 8, 'text-anchor': 'middle', fill: '#fff', class: 'tag' }, text));
}

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function kindsText(byte) {
  const k = [];
  if (byte & 0x08) k.push('pawn');
  if (byte & 0x10) k.push('knight/bishop');
  if (byte & 0x20) k.push('rook');
  if (byte & 0x40) k.push('queen');
  if (byte & 0x80) k.push('king');
  return k.join(', ');
}

// Heat map: blue where White has more attackers, red where Black has, purple
// where they are level; White's count bottom left, Black's top right.
function drawAttacks(svg, data, orientation) {
  const layer = el('g', { class: 'layer-attacks' });
  for (const file of FILES) {
    for (let rank = 1; rank <= 8; rank++) {
      const sq = file + rank;
      const w = data.white[sq] & 7;
      const b = data.black[sq] & 7;
      if (w === 0 && b === 0) continue;
      const [x, y] = corner(sq, orientation);
      const cls = w > b ? 'heat-w' : b > w ? 'heat-b' : 'heat-e';
      const strength = Math.min(0.42, 0.1 + 0.09 * Math.max(Math.abs(w - b), 1));
      const g = el('g', { 'data-square': sq });
      g.append(el('rect', { x, y, width: 100, height: 100, class: cls, opacity: strength }));
      g.append(el('title', {}, `${sq}: White ${w} (${kindsText(data.white[sq]) || '-'}), Black ${b} (${kindsText(data.black[sq]) || '-'})`));
      if (w) g.append(el('text', { x: x + 8, y: y + 92, class: 'atk-w', 'data-square': sq }, String(w)));
      if (b) g.append(el('text', { x: x + 92, y: y + 28, class: 'atk-b', 'text-anchor': 'end', 'data-square': sq }, String(b)));
      layer.append(g);
    }
  }
  svg.append(layer);
  return [`Attack tables: blue squares White attacks more often, red ones Black; the numbers count each colour's attackers (White bottom left, Black top right). Hover a square for the kinds.`];
}

function drawHung(svg, data, orientation) {
  const layer = el('g', { class: 'layer-hung' });
  for (const p of data.pieces) {
    const [x, y] = centre(p.square, orientation);
    const cls = p.defenders === 0 ? 'ring-hung' : 'ring-attacked';
    layer.append(el('circle', { cx: x, cy: y, r: 44, class: cls, 'data-square': p.square }));
  }
  svg.append(layer);
  const side = data.side === 'white' ? 'White' : 'Black';
  const list = data.pieces.map((p) => `${p.piece.toUpperCase()}${p.square} (${p.attackers} attacker${p.attackers > 1 ? 's' : ''}, ${p.defenders} defender${p.defenders === 1 ? '' : 's'})`);
  return [
    `<b id="hung-value">${data.value}</b> centipawns: what ${side}, to move, stands to lose (engine's hung value).`,
    list.length ? `Attacked: ${list.join('; ')}. Solid red rings have no defender.` : `No ${side} piece is attacked.`,
  ];
}

function drawCaptures(svg, data, orientation) {
  for (const c of data.captures) {
    const name = c.value > 0 ? 'gain' : c.value < 0 ? 'loss' : 'even';
    const a = arrow(svg, c, orientation, name, 10, { 'data-value': c.value });
    tag(a.g, a.x1 + (a.x2 - a.x1) * 0.62, a.y1 + (a.y2 - a.y1) * 0.62, (c.value > 0 ? '+' : '') + c.value, COLORS[name]);
  }
  if (!data.captures.length) return ['Captures: the side to move has none.'];
  return [`Captures with their exchange value in pawns (green wins material, grey is even, red loses): ${data.captures.map((c) => `${c.uci} (${c.value})`).join(', ')}.`];
}

function drawEvasions(svg, data, orientation) {
  if (!data.inCheck) return ['Check evasions: the side to move is not in check.'];
  for (const m of data.moves) arrow(svg, m, orientation, 'evasion', 8);
  return [`Check evasions (${data.moves.length}): ${data.moves.map((m) => m.uci).join(', ')}.`];
}

function drawMoves(svg, data, orientation) {
  for (const m of data.moves) {
    const a = arrow(svg, m, orientation, m.check ? 'check' : 'move', m.check ? 7 : 4, { 'data-check': m.check });
    if (m.check) tag(a.g, a.x2 - 22, a.y2 - 22, '+', COLORS.check);
  }
  const checks = data.moves.filter((m) => m.check).length;
  const text = data.moves.map((m) => `<span class="${m.legal ? '' : 'struck'}">${m.uci}${m.check ? '+' : ''}</span>`).join(' ');
  return [`Generated moves (${data.moves.length}, ${checks} giving check; struck out: pseudo-legal, they leave the king attacked): ${text}`];
}

const DRAW = { attacks: drawAttacks, hung: drawHung, captures: drawCaptures, evasions: drawEvasions, moves: drawMoves };
// Heat map first, arrows on top.
const ORDER = ['attacks', 'hung', 'moves', 'evasions', 'captures'];

// best: the engine's move for the position shown ({ from, to }), drawn over
// all; under(svg), when given, draws a layer beneath the others.
export function drawOverlays(svg, notesEl, results, active, orientation, pending, best = null, under = null) {
  svg.replaceChildren();
  defs(svg);
  if (under) under(svg);
  const notes = [];
  for (const kind of ORDER) {
    if (!active.has(kind)) continue;
    const r = results[kind];
    if (!r) {
      notes.push(pending ? `${kind}: ${pending}` : `${kind}: asking the engine…`);
      continue;
    }
    if (r.unavailable) {
      notes.push(`${kind}: ${escapeHtml(r.unavailable)}; shown again when it is free.`);
      continue;
    }
    notes.push(...DRAW[kind](svg, r.data, orientation));
  }
  if (best) arrow(svg, best, orientation, 'best', 14);
  notesEl.innerHTML = notes.map((n) => `<div class="note">${n}</div>`).join('');
}
