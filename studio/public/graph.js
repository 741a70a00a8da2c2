// The evaluation over the game, White's view, clipped to +-5 pawns (mates
// sit on the edge): a point per ply that has a score (every ply once
// reviewed, else Velmor's moves), the ply shown marked, and a click on the
// graph going to the nearest ply.

const NS = 'http://www.w3.org/2000/svg';
const W = 400;
const H = 120;
const CLIP = 500;
const LEFT = 20;
const RIGHT = 10;

const MARK_COLOR = { inaccuracy: '#c9a100', mistake: '#e07b00', blunder: '#c0142a' };

function xOf(ply, span) {
  return LEFT + ((W - LEFT - RIGHT) * ply) / span;
}

// points: [{ ply, name ("5. exd5"), value (centipawns, White's view), text, kind? }]
export function drawGraph(svg, points, plies, shownPly, onPick) {
  svg.replaceChildren();
  const mid = H / 2;
  const span = Math.max(plies, 10);
  const add = (name, attrs, text) => {
    const e = document.createElementNS(NS, name);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    svg.append(e);
    return e;
  };
  add('line', { x1: 0, y1: mid, x2: W, y2: mid, stroke: '#aaa', 'stroke-dasharray': '4 3' });
  add('text', { x: 3, y: 12, 'font-size': 10, fill: '#777' }, '+5');
  add('text', { x: 3, y: H - 3, 'font-size': 10, fill: '#777' }, '-5');
  add('line', { class: 'shown', x1: xOf(shownPly, span), y1: 0, x2: xOf(shownPly, span), y2: H, stroke: '#2d3a4a', 'stroke-opacity': 0.35, 'stroke-width': 2 });
  svg.onclick = (ev) => {
    const box = svg.getBoundingClientRect();
    const x = ((ev.clientX - box.left) / box.width) * W;
    onPick(Math.max(0, Math.min(plies, Math.round(((x - LEFT) * span) / (W - LEFT - RIGHT)))));
  };
  if (!points.length) {
    add('text', { x: W / 2, y: mid - 6, 'font-size': 12, fill: '#999', 'text-anchor': 'middle' }, 'no evaluation yet: play Velmor or review the game');
    return;
  }
  const pts = points.map((p) => {
    const v = Math.max(-CLIP, Math.min(CLIP, p.value));
    return [xOf(p.ply, span), mid - (v / CLIP) * (mid - 6), p];
  });
  const line = pts.map(([x, y]) => `${x},${y}`).join(' ');
  add('polygon', { points: `${pts[0][0]},${mid} ${line} ${pts[pts.length - 1][0]},${mid}`, fill: '#d8dee8', stroke: 'none' });
  add('polyline', { points: line, fill: 'none', stroke: '#2d3a4a', 'stroke-width': 1.5 });
  // Plain points in the line's own colour, so that only the marks have
  // colours of their own (a red blunder on a red point would vanish), the
  // marks on top with a white edge.
  const ordered = [...pts.filter((q) => !q[2].kind), ...pts.filter((q) => q[2].kind)];
  for (const [x, y, p] of ordered) {
    const c = add('circle', {
      class: `point${p.kind ? ` mark-${p.kind}` : ''}`, cx: x, cy: y, r: p.kind ? 4.5 : 2.2, 'data-ply': p.ply,
      fill: p.kind ? MARK_COLOR[p.kind] : '#2d3a4a', stroke: p.kind ? '#fff' : 'none', 'stroke-width': 1.5,
    });
    const t = document.createElementNS(NS, 'title');
    t.textContent = `${p.name || p.ply}: ${p.text}${p.kind ? ` (${p.kind})` : ''}`;
    c.append(t);
  }
}
