'use strict';
// The engine's `explain squares` answer as data for the page and the review:
// the steps and parts of the evaluation, each colour's middle-game and
// end-game figures and their blend by the position's phase, the square lines,
// the hung pieces and the score. Read from the text alone; the sums the
// engine guarantees are checked, so that a changed format is refused rather
// than shown wrong.

const STEPS = ['pawns', 'pieces', 'king safety', 'development'];
// The phase: material above ENDGAME blends the two figures; at or below it the
// end-game figure stands alone.
const ENDGAME = 2730;
const FULL = 8460;
const SPAN = FULL - ENDGAME;

// The board layers: the parts whose square lines each one sums.
const LAYERS = {
  'piece-square': [['pawns', 'piece-square'], ['pieces', 'piece-square']],
  mobility: [['pieces', 'mobility']],
  passed: [['pawns', 'passed']],
  'king-attack': [['king safety', 'king-square'], ['king safety', 'king-attack']],
  shelter: [['king safety', 'shelter']],
};

const INT = /^-?\d+$/;

function ints(words, n, line) {
  if (words.length < n || !words.slice(-n).every((w) => INT.test(w))) throw new Error(`explain: bad line "${line}"`);
  return words.slice(-n).map(Number);
}

// The weights of the two figures, out of SPAN: the middle game's falls with
// the material, the end game's rises (and goes below 0 when promotions raise
// the material above the start's).
function weights(material) {
  if (material <= ENDGAME) return { mg: 0, eg: SPAN, endgame: true };
  return { mg: material - ENDGAME, eg: FULL - material, endgame: false };
}

// One colour's figures with their blend, in centipawns (not rounded: the
// engine rounds only the final difference).
function figures(mg, eg, w) {
  return { mg, eg, bl: (mg * w.mg + eg * w.eg) / SPAN };
}

// lines: the answer to `explain squares` (or `explain`), with or without the
// `info string ` of Full UCI. Throws on any line out of its place.
function parseExplain(lines) {
  const text = lines.map((l) => (l.startsWith('info string ') ? l.slice(12) : l)).filter((l) => l.trim() !== '' && l !== 'readyok');
  const refusal = text.find((l) => /^Error|^explain: /.test(l));
  if (refusal) throw new Error(refusal);
  const steps = [];
  const out = { steps, hung: { w: 0, b: 0, squares: [] } };
  let step = null;
  let part = null;
  let tail = false; // from the total line on
  for (const line of text) {
    const words = line.trim().split(' ');
    if (line.startsWith('    square ')) {
      const [, what, square, colour] = words;
      if (!/^[a-h][1-8]$/.test(square) || (colour !== 'w' && colour !== 'b')) throw new Error(`explain: bad square line "${line}"`);
      if (what === 'hung' && tail) {
        const [value] = ints(words, 1, line);
        out.hung.squares.push({ square, colour, value });
        continue;
      }
      if (!part || what !== part.name || tail) throw new Error(`explain: a square line out of its part: "${line}"`);
      const [mg, eg] = ints(words, 2, line);
      part.squares.push({ square, colour, mg, eg });
    } else if (!tail && line.startsWith('  ')) {
      if (!step) throw new Error(`explain: a part before any step: "${line}"`);
      const [wm, we, bm, be] = ints(words, 4, line);
      part = { name: words[0], w: { mg: wm, eg: we }, b: { mg: bm, eg: be }, squares: [] };
      step.parts.push(part);
    } else if (!tail && words[0] !== 'total') {
      const [wm, we, bm, be] = ints(words, 4, line);
      step = { name: words.slice(0, -4).join(' '), w: { mg: wm, eg: we }, b: { mg: bm, eg: be }, parts: [] };
      part = null;
      steps.push(step);
    } else {
      tail = true;
      part = null;
      const head = words.slice(0, 2).join(' ');
      if (words[0] === 'total') {
        const [wm, we, bm, be] = ints(words, 4, line);
        out.total = { w: { mg: wm, eg: we }, b: { mg: bm, eg: be } };
      } else if (head === 'king danger') {
        const [w, b] = ints(words, 2, line);
        out.kingDanger = { w, b };
      } else if (head === 'material figure') {
        [out.material] = ints(words, 1, line);
      } else if (words[0] === 'blend') {
        const m = /^blend \(mg (-?\d+) x (-?\d+) \+ eg (-?\d+) x (-?\d+)\) \/ (\d+) = (-?\d+)$/.exec(line) || /^blend eg (-?\d+) = (-?\d+)$/.exec(line);
        if (!m) throw new Error(`explain: bad blend line "${line}"`);
        const n = m.slice(1).map(Number);
        out.blend = n.length === 6 ? { mg: n[0], mgWeight: n[1], eg: n[2], egWeight: n[3], span: n[4], value: n[5] }
          : { mg: 0, mgWeight: 0, eg: n[0], egWeight: SPAN, span: SPAN, value: n[1], endgame: true };
      } else if (head === 'drawn material') {
        if (words[2] !== 'yes' && words[2] !== 'no') throw new Error(`explain: bad line "${line}"`);
        out.drawn = words[2] === 'yes';
      } else if (words[0] === 'hung') {
        const [w, b] = ints(words, 2, line);
        Object.assign(out.hung, { w, b });
      } else if (head === 'score white') {
        [out.scoreWhite] = ints(words, 1, line);
      } else if (words[0] === 'score') {
        [out.score] = ints(words, 1, line);
      } else {
        throw new Error(`explain: unknown line "${line}"`);
      }
    }
  }
  for (const k of ['total', 'kingDanger', 'material', 'blend', 'drawn', 'score', 'scoreWhite']) {
    if (out[k] === undefined) throw new Error(text.length ? `explain: no ${k} line` : 'explain: no answer (an engine without the explain command?)');
  }
  check(out);
  return out;
}

function sum(list, colour, phase) {
  return list.reduce((n, x) => n + x[colour][phase], 0);
}

// What the engine guarantees, column by column: parts to steps, steps to the
// total, square lines to their parts and hung lines to the hung figures, the
// blend to the score. A fault names the first figure that does not add up.
function check(x) {
  const fault = (what) => { throw new Error(`explain: ${what} do not add up`); };
  if (x.steps.map((s) => s.name).join() !== STEPS.join()) fault(`the steps (${x.steps.map((s) => s.name).join(', ')})`);
  for (const c of ['w', 'b']) {
    for (const p of ['mg', 'eg']) {
      if (sum(x.steps, c, p) !== x.total[c][p]) fault(`the steps (${c} ${p})`);
      for (const s of x.steps) {
        if (sum(s.parts, c, p) !== s[c][p]) fault(`the parts of ${s.name} (${c} ${p})`);
        for (const part of s.parts) {
          const sq = part.squares.filter((q) => q.colour === c);
          if (sq.length && sq.reduce((n, q) => n + q[p], 0) !== part[c][p]) fault(`the squares of ${s.name} ${part.name} (${c} ${p})`);
        }
      }
    }
    const hung = x.hung.squares.filter((q) => q.colour === c).reduce((n, q) => n + q.value, 0);
    if (x.hung.squares.length && hung !== x.hung[c]) fault(`the hung pieces (${c})`);
  }
  const w = weights(x.material);
  const b = x.blend;
  const d1 = x.total.w.mg - x.total.b.mg;
  const d2 = x.total.w.eg - x.total.b.eg;
  if (b.eg !== d2 || (!b.endgame && (b.mg !== d1 || b.mgWeight !== w.mg || b.egWeight !== w.eg || b.span !== SPAN)) || !!b.endgame !== w.endgame) fault('the blend\'s figures');
  if (Math.trunc((b.mg * b.mgWeight + b.eg * b.egWeight) / SPAN) !== b.value) fault('the blend');
  if (x.scoreWhite !== (x.drawn ? 0 : b.value) || Math.abs(x.score) !== Math.abs(x.scoreWhite)) fault('the score');
}

// The page's and the review's view: every figure with its blend, each part
// keyed "step/part", the layers' squares, White's view where it says so.
function explainData(x) {
  const w = weights(x.material);
  const fig = (f) => figures(f.mg, f.eg, w);
  const both = (o) => ({ w: fig(o.w), b: fig(o.b) });
  const steps = x.steps.map((s) => ({
    name: s.name,
    ...both(s),
    parts: s.parts.map((p) => ({
      name: p.name,
      key: `${s.name}/${p.name}`,
      ...both(p),
      squares: p.squares.map((q) => ({ square: q.square, colour: q.colour, ...figures(q.mg, q.eg, w) })),
    })),
  }));
  const layers = {};
  for (const [name, parts] of Object.entries(LAYERS)) {
    const at = new Map();
    for (const [stepName, partName] of parts) {
      const part = steps.find((s) => s.name === stepName).parts.find((p) => p.name === partName);
      if (!part) throw new Error(`explain: no part ${stepName} ${partName}`);
      for (const q of part.squares) {
        const e = at.get(q.square) || { square: q.square, w: null, b: null };
        const prev = e[q.colour];
        e[q.colour] = prev ? { mg: prev.mg + q.mg, eg: prev.eg + q.eg, bl: prev.bl + q.bl } : { mg: q.mg, eg: q.eg, bl: q.bl };
        at.set(q.square, e);
      }
    }
    layers[name] = [...at.values()];
  }
  // Hung: what a colour stands to lose, the same in every phase.
  layers.hung = x.hung.squares.map((q) => {
    const f = { mg: q.value, eg: q.value, bl: q.value };
    return { square: q.square, w: q.colour === 'w' ? f : null, b: q.colour === 'b' ? f : null, hung: true };
  });
  return {
    steps,
    total: both(x.total),
    kingDanger: x.kingDanger,
    material: x.material,
    weights: { mg: w.mg, eg: w.eg, span: SPAN, endgame: w.endgame },
    blend: x.blend,
    drawn: x.drawn,
    hung: x.hung,
    score: x.score,
    scoreWhite: x.scoreWhite,
    layers,
  };
}

// A step's or part's figure (blended unless phase says mg or eg) from
// White's view: White's less Black's.
function whiteView(term, phase = 'bl') {
  return term.w[phase] - term.b[phase];
}

module.exports = { parseExplain, explainData, whiteView, weights, STEPS, LAYERS, ENDGAME, SPAN };
