// "Why this score": the engine's explanation of the position shown as a table
// (each colour's figures from its own side, the difference White's view), the
// arithmetic from the accumulators to the score, and a board layer that
// colours each square by what it adds to one term. Figures come from the
// server as the engine printed them, with their blend by the position's phase
// (phase 'bl'), or one phase's alone ('mg', 'eg').

import { el, corner, escapeHtml as esc } from '/overlays.js';

export const LAYER_NAMES = {
  'piece-square': 'piece-square values',
  mobility: 'mobility',
  'king-attack': 'king attack',
  passed: 'passed pawns',
  shelter: 'king shelter',
  hung: 'hung pieces',
};
const PHASE_NAMES = { bl: 'as blended into the score', mg: 'middle game', eg: 'end game' };

// Centipawns as pawns: "7.09", and with a sign for differences, "+0.25".
export function pawns(cp, signed = false) {
  const v = Math.round(cp) / 100;
  const t = Math.abs(v) < 0.005 ? '0.00' : v.toFixed(2);
  return signed && v >= 0.005 ? `+${t}` : t;
}

function cells(term, phase) {
  const w = term.w[phase];
  const b = term.b[phase];
  return `<td>${pawns(w)}</td><td>${pawns(b)}</td><td class="diff">${pawns(w - b, true)}</td>`;
}

function squareList(squares, colour, phase) {
  const own = squares.filter((q) => q.colour === colour && Math.abs(q[phase]) >= 0.5);
  return own.length ? own.map((q) => `${q.square} ${pawns(q[phase], true)}`).join(', ') : '—';
}

// The middle-game and end-game figures of a part and its squares.
function detail(part, phase) {
  const ph = (c) => `White ${pawns(part.w[c])}, Black ${pawns(part.b[c])}`;
  const sq = part.squares.length
    ? `<div>squares (${PHASE_NAMES[phase]}): White ${squareList(part.squares, 'w', phase)}; Black ${squareList(part.squares, 'b', phase)}</div>` : '';
  return `<div>middle game: ${ph('mg')}; end game: ${ph('eg')}</div>${sq}`;
}

// open: the step names and part keys the user opened.
export function whyTable(data, phase, open) {
  const rows = [];
  for (const s of data.steps) {
    const o = open.has(s.name);
    rows.push(`<tr class="step" data-step="${esc(s.name)}"><th><button type="button" class="toggle" data-open="${esc(s.name)}" aria-expanded="${o}">${o ? '▾' : '▸'} ${esc(s.name)}</button></th>${cells(s, phase)}</tr>`);
    if (!o) continue;
    for (const p of s.parts) {
      const po = open.has(p.key);
      const zero = [p.w.mg, p.w.eg, p.b.mg, p.b.eg].every((v) => v === 0);
      rows.push(`<tr class="part${zero ? ' zero' : ''}" data-part="${esc(p.key)}"><th><button type="button" class="toggle" data-open="${esc(p.key)}" aria-expanded="${po}">${po ? '▾' : '▸'} ${esc(p.name)}</button></th>${cells(p, phase)}</tr>`);
      if (po) rows.push(`<tr class="detail" data-detail="${esc(p.key)}"><td colspan="4">${detail(p, phase)}</td></tr>`);
    }
  }
  rows.push(`<tr class="total"><th>total</th>${cells(data.total, phase)}</tr>`);
  return `<table><thead><tr><th>${esc(PHASE_NAMES[phase])}</th><th>White</th><th>Black</th><th>White − Black</th></tr></thead><tbody>${rows.join('')}</tbody></table>`;
}

// From the accumulators to the score, as the engine works it out.
export function whyArithmetic(data) {
  const b = data.blend;
  const w = data.weights;
  const phase = w.endgame
    ? `material ${data.material}, at most 2730: the end game's figures alone (king safety and development are skipped)`
    : `material ${data.material}: the middle game weighs ${w.mg}, the end game ${w.eg}, out of ${w.span}`;
  const blend = b.endgame ? `end game ${b.eg} = ${b.value}` : `(middle game ${b.mg} × ${b.mgWeight} + end game ${b.eg} × ${b.egWeight}) / ${b.span} = ${b.value}, truncated`;
  const mover = data.turn === 'w' ? 'White' : 'Black';
  const lines = [
    ['phase', phase],
    ['blend', `${blend} (White − Black, centipawns)`],
    ['drawn material', data.drawn ? 'yes: the score is 0 whatever the blend' : 'no'],
    ['score', `<b id="why-score">${pawns(data.scoreWhite, true)}</b> White's view; the evaluation returns ${data.score} for ${mover}, to move`],
    ['hung', `White ${pawns(data.hung.w)}, Black ${pawns(data.hung.b)}: what each stands to lose at once, beside the score`],
    ['king danger', `White ${data.kingDanger.w}, Black ${data.kingDanger.b}`],
  ];
  return `<dl>${lines.map(([k, v]) => `<div data-line="${k}"><dt>${k}</dt><dd>${v}</dd></div>`).join('')}</dl>`;
}

// A layer's squares with what each adds to the score, White's view (hung:
// what each colour stands to lose, as a loss).
export function layerSquares(data, layer, phase) {
  const sign = layer === 'hung' ? -1 : 1;
  return (data.layers[layer] || []).map((q) => {
    const w = q.w ? q.w[phase] : 0;
    const b = q.b ? q.b[phase] : 0;
    return { square: q.square, w, b, value: sign * (w - b) };
  }).filter((q) => Math.abs(q.value) >= 0.5 || Math.abs(q.w) >= 0.5 || Math.abs(q.b) >= 0.5);
}

// Blue where a square counts for White, orange where for Black, the
// stronger the larger; the figure is White's view, in pawns.
export function drawWhyLayer(svg, data, layer, phase, orientation) {
  const squares = layerSquares(data, layer, phase);
  const max = Math.max(10, ...squares.map((q) => Math.abs(q.value)));
  const g = el('g', { class: 'layer-why', 'data-layer': layer });
  for (const q of squares) {
    const [x, y] = corner(q.square, orientation);
    const cls = q.value >= 0 ? 'why-w' : 'why-b';
    const s = el('g', { 'data-square': q.square, 'data-value': String(Math.round(q.value)) });
    s.append(el('rect', { x, y, width: 100, height: 100, class: cls, opacity: (0.12 + 0.5 * Math.abs(q.value) / max).toFixed(3) }));
    const who = [q.w ? `White ${pawns(q.w, true)}` : '', q.b ? `Black ${pawns(q.b, true)}` : ''].filter(Boolean).join(', ');
    s.append(el('title', {}, `${q.square}: ${who} (${layer === 'hung' ? 'stands to lose' : 'its own side'}); ${pawns(q.value, true)} White's view`));
    s.append(el('text', { x: x + 50, y: y + 94, 'text-anchor': 'middle', class: `why-v ${q.value >= 0 ? 'why-tw' : 'why-tb'}` }, pawns(q.value, true)));
    g.append(s);
  }
  svg.append(g);
  return { squares, max };
}

// The legend under the board: the scale, and each colour's sum, which is the
// table's figure of the parts drawn.
export function whyLegend(data, layer, phase, drawn) {
  const sum = (c) => drawn.squares.reduce((n, q) => n + q[c], 0);
  const name = LAYER_NAMES[layer];
  const how = layer === 'hung'
    ? 'what a piece stands to lose at once, as a loss (beside the score, not part of it)'
    : `what each square adds to the score, ${PHASE_NAMES[phase]}`;
  const sums = layer === 'hung'
    ? `White stands to lose ${pawns(sum('w'))}, Black ${pawns(sum('b'))}`
    : `White's squares ${pawns(sum('w'), true)}, Black's ${pawns(sum('b'), true)} (each from its own side), White − Black ${pawns(sum('w') - sum('b'), true)}`;
  return `<span class="scale"><span class="end">Black ${pawns(drawn.max)}</span><span class="bar"></span><span class="end">White ${pawns(drawn.max)}</span></span>`
    + `<span class="text"><b>${esc(name)}</b>: ${how}; figures White's view, in pawns. ${sums}.${drawn.squares.length ? '' : ' No square counts here.'}</span>`;
}
