// The engine's score after each of its moves, from White's side, clipped to
// +-5 pawns (mates sit on the edge).

const NS = 'http://www.w3.org/2000/svg';
const W = 400;
const H = 120;
const CLIP = 500;

export function drawGraph(svg, scores, plies) {
  svg.replaceChildren();
  const mid = H / 2;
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
  if (!scores.length) {
    add('text', { x: W / 2, y: mid - 6, 'font-size': 12, fill: '#999', 'text-anchor': 'middle' }, 'no engine move yet');
    return;
  }
  const span = Math.max(plies, 10);
  const pts = scores.map((s) => {
    const v = Math.max(-CLIP, Math.min(CLIP, s.white));
    return [20 + ((W - 30) * s.ply) / span, mid - (v / CLIP) * (mid - 6), s];
  });
  add('polyline', { points: pts.map(([x, y]) => `${x},${y}`).join(' '), fill: 'none', stroke: '#2d3a4a', 'stroke-width': 2 });
  for (const [x, y, s] of pts) {
    const c = add('circle', { cx: x, cy: y, r: 3, fill: s.white >= 0 ? '#1f6fd1' : '#d1391f' });
    const t = document.createElementNS(NS, 'title');
    t.textContent = `ply ${s.ply + 1}: ${Math.abs(s.white) < 10000 ? (s.white / 100).toFixed(2) : s.text}`;
    c.append(t);
  }
}
