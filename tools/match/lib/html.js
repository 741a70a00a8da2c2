'use strict';
// A self-contained HTML page of a run: the result table, the fault counts,
// the clock table, and an inline SVG of time used per move against the time
// left before it (log scales, one colour per time control).

const { RESULT_HEAD, CLOCK_HEAD, COMPARE_HEAD, resultCells, clockCells, clockSeries, comparisonCells, tableRows, KINDS } = require('./table');

const COLOURS = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#8c564b', '#e377c2', '#17becf'];
// Column heads of the fault table, in the order of KINDS.
const KIND_HEADS = { illegal: 'illegal move', crash: 'crash', hang: 'hang', time: 'time loss', garbled: 'unparseable line' };
const MAX_POINTS = 1500; // per time control; the page stays small and quick

function esc(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function htmlTable(head, rows, cls) {
  const th = head.map((h) => `<th>${esc(h)}</th>`).join('');
  const trs = rows.map(({ cells, total }) => `<tr${total ? ' class="total"' : ''}>${cells.map((c) => `<td>${esc(c)}</td>`).join('')}</tr>`);
  return `<table class="${cls}"><thead><tr>${th}</tr></thead><tbody>\n${trs.join('\n')}\n</tbody></table>`;
}

// Every k-th point, plus the moves that took the largest share of the clock:
// those are the ones worth seeing.
function thin(points) {
  if (points.length <= MAX_POINTS) return points;
  const keep = new Set();
  const byShare = points.map((p, i) => [p.used / Math.max(1, p.left), i]).sort((a, b) => b[0] - a[0]);
  for (const [, i] of byShare.slice(0, MAX_POINTS / 10)) keep.add(i);
  const step = points.length / (MAX_POINTS - keep.size);
  for (let x = 0; x < points.length; x += step) keep.add(Math.floor(x));
  return [...keep].sort((a, b) => a - b).map((i) => points[i]);
}

// Log-log scatter; series: [{ label, points: [{ left, used }] }].
function clockPlot(series) {
  const W = 760;
  const H = 480;
  const L = 70;
  const R = 170;
  const T = 20;
  const B = 50;
  const all = series.flatMap((s) => s.points);
  if (!all.length) return '';
  const lo = (v) => Math.floor(Math.log10(Math.max(1, v)));
  const hi = (v) => Math.ceil(Math.log10(Math.max(10, v)));
  const x0 = lo(Math.min(...all.map((p) => p.left)));
  const x1 = Math.max(x0 + 1, hi(Math.max(...all.map((p) => p.left))));
  const y0 = Math.min(x0 - 2, lo(Math.min(...all.map((p) => p.used))));
  const y1 = Math.max(y0 + 1, x1);
  const px = (v) => L + ((Math.log10(Math.max(1, v)) - x0) / (x1 - x0)) * (W - L - R);
  // a move answered in less than the axis shows (a forced move) sits on it
  const py = (v) => H - B - ((Math.log10(Math.max(10 ** y0, v)) - y0) / (y1 - y0)) * (H - T - B);
  const out = [`<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" font-family="sans-serif" font-size="12">`];
  out.push(`<rect x="${L}" y="${T}" width="${W - L - R}" height="${H - T - B}" fill="#fff" stroke="#999"/>`);
  const tickLabel = (e) => (e >= 3 ? `${10 ** (e - 3)} s` : `${10 ** e} ms`);
  for (let e = x0; e <= x1; e++) {
    const x = px(10 ** e).toFixed(1);
    out.push(`<line x1="${x}" y1="${T}" x2="${x}" y2="${H - B}" stroke="#eee"/>`);
    out.push(`<text x="${x}" y="${H - B + 16}" text-anchor="middle">${tickLabel(e)}</text>`);
  }
  for (let e = y0; e <= y1; e++) {
    const y = py(10 ** e).toFixed(1);
    out.push(`<line x1="${L}" y1="${y}" x2="${W - R}" y2="${y}" stroke="#eee"/>`);
    out.push(`<text x="${L - 6}" y="${(Number(y) + 4).toFixed(1)}" text-anchor="end">${tickLabel(e)}</text>`);
  }
  // Guides: the whole clock, a tenth and a hundredth of it.
  out.push(`<clipPath id="plot"><rect x="${L}" y="${T}" width="${W - L - R}" height="${H - T - B}"/></clipPath>`);
  for (const [f, name] of [[1, 'all of it'], [0.1, '1/10'], [0.01, '1/100']]) {
    const a = 10 ** x0;
    const b = 10 ** x1;
    out.push(`<line clip-path="url(#plot)" x1="${px(a).toFixed(1)}" y1="${py(a * f).toFixed(1)}" x2="${px(b).toFixed(1)}" y2="${py(b * f).toFixed(1)}" stroke="#888" stroke-dasharray="4 3"/>`);
    const yl = py(b * f);
    if (yl > T + 8 && yl < H - B) out.push(`<text x="${W - R + 4}" y="${(yl + 4).toFixed(1)}" fill="#666">${name}</text>`);
  }
  series.forEach((s, i) => {
    const c = COLOURS[i % COLOURS.length];
    const dots = thin(s.points).map((p) => `<circle cx="${px(p.left).toFixed(1)}" cy="${py(p.used).toFixed(1)}" r="1.8"/>`);
    out.push(`<g fill="${c}" fill-opacity="0.45">${dots.join('')}</g>`);
    const ly = T + 70 + i * 18;
    out.push(`<circle cx="${W - R + 50}" cy="${ly - 4}" r="4" fill="${c}"/><text x="${W - R + 60}" y="${ly}">${esc(s.label)}</text>`);
  });
  out.push(`<text x="${(L + W - R) / 2}" y="${H - 12}" text-anchor="middle">time left on the clock before the move</text>`);
  out.push(`<text transform="translate(16 ${(T + H - B) / 2}) rotate(-90)" text-anchor="middle">time the move took</text>`);
  out.push('</svg>');
  return out.join('\n');
}

// Long-life figures: one row per game, shown as a small table of samples.
function lifeSection(life) {
  if (!life) return '';
  const rows = life.games.filter((g, i) => i < 3 || i >= life.games.length - 3 || (i + 1) % 25 === 0)
    .map((g) => ({ cells: [g.game, g.hwmKb, g.rssKb, g.ms, g.nps === null ? '-' : g.nps] }));
  return `<h2>One process, ${life.games.length} games</h2>\n<p>${esc(life.verdict)}</p>\n` +
    htmlTable(['game', 'VmHWM kB', 'VmRSS kB', 'game ms', 'nodes/s'], rows, 'num');
}

// run: { title, lines: [text], names, tally, life? }
function writeHtml(run) {
  const { tally, names } = run;
  const rows = tableRows(tally);
  const results = resultCells(tally).map((cells, i) => ({ cells, total: rows[i].total }));
  const faultRows = ['A', 'B'].map((who) => ({ cells: [names[who], ...KINDS.map((k) => tally.faults[who][k])] }));
  const clocks = clockCells(tally).map((cells) => ({ cells }));
  const compared = comparisonCells(tally).map((cells) => ({ cells }));
  const series = clockSeries(tally).map(([label, points]) => ({ label, points }));
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${esc(run.title)}</title>
<style>
body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1.5em; }
th, td { padding: 2px 10px; border-bottom: 1px solid #ddd; text-align: right; }
th { background: #f2f2f2; }
td:first-child, th:first-child, table.results td:nth-child(2), table.results th:nth-child(2) { text-align: left; }
tr.total td { font-weight: bold; background: #fafafa; }
p.note { color: #555; max-width: 60em; }
</style></head><body>
<h1>${esc(run.title)}</h1>
${run.lines.map((l) => `<p class="note">${esc(l)}</p>`).join('\n')}
<h2>Results (${esc(names.A)}'s score)</h2>
${htmlTable(RESULT_HEAD, results, 'results')}
${compared.length ? `<h2>${esc(names.A)}'s options compared (same opponent, clock and openings)</h2>\n${htmlTable(COMPARE_HEAD, compared, 'results')}` : ''}
<h2>Faults</h2>
${htmlTable(['engine', ...KINDS.map((k) => KIND_HEADS[k])], faultRows, 'num')}
${clocks.length ? `<h2>Clock use by ${esc(names.A)}</h2>\n${htmlTable(CLOCK_HEAD, clocks, 'num')}\n${clockPlot(series)}` : ''}
${lifeSection(run.life)}
</body></html>
`;
}

module.exports = { writeHtml, clockPlot, thin, esc, COLOURS };
