'use strict';
// The HTML page: self-contained, the same rows as the text table, names
// escaped, and a plot with a point per move (thinned on long runs).
const test = require('node:test');
const assert = require('node:assert');
const { writeHtml, thin } = require('../lib/html');
const { newTally, tallyGame } = require('../lib/table');

function tally() {
  const t = newTally();
  const timing = [{ left: 1000, used: 30 }, { left: 980, used: 25 }, { left: 965, used: 400 }];
  for (const score of [1, 0.5, 0]) tallyGame(t, { opp: 'sf@1800', tc: '1+0.01', score, fault: null, clockTag: '1+0.01', timing });
  tallyGame(t, { opp: '<b>&co', tc: '40/4', score: 1, fault: { who: 'B', kind: 'crash' }, clockTag: '40/4',
    timing: [{ left: 4000, used: 90 }] });
  return t;
}

test('the page has no external resource, the table rows, the faults and one dot per move', () => {
  const page = writeHtml({ title: 'velmor gauntlet, 4 games', lines: ['a note'], names: { A: 'velmor', B: 'opponents' }, tally: tally() });
  assert.doesNotMatch(page, /\b(src|href)=|url\((?!#)|@import|<script/i);
  assert.match(page, /^<!DOCTYPE html>/);
  assert.match(page, /<tr><td>sf@1800<\/td><td>1\+0\.01<\/td><td>3<\/td><td>1<\/td><td>1<\/td><td>1<\/td><td>50\.0%<\/td>/);
  assert.match(page, /<tr class="total"><td>all<\/td><td>all<\/td><td>4<\/td>/);
  // names are escaped, never markup
  assert.match(page, /&lt;b&gt;&amp;co/);
  assert.doesNotMatch(page, /<b>&co/);
  assert.match(page, /<th>engine<\/th><th>illegal move<\/th><th>crash<\/th><th>hang<\/th><th>time loss<\/th><th>unparseable line<\/th>/);
  assert.match(page, /<tr><td>opponents<\/td><td>0<\/td><td>1<\/td>/); // crash is the second kind
  const svg = /<svg[\s\S]*<\/svg>/.exec(page)[0];
  assert.strictEqual((svg.match(/<circle cx/g) || []).length, 9 + 1 + 2); // moves, plus a legend dot per time control
  assert.match(svg, />1\+0\.01<\/text>/);
  assert.match(svg, />40\/4<\/text>/);
  assert.doesNotMatch(svg, /NaN|Infinity/);
});

test('without timed games there is no clock section', () => {
  const t = newTally();
  tallyGame(t, { opp: 'sf', tc: 'depth 6', score: 1, fault: null, clockTag: null, timing: null });
  const page = writeHtml({ title: 't', lines: [], names: { A: 'velmor', B: 'sf' }, tally: t });
  assert.doesNotMatch(page, /<svg|Clock use/);
});

test('thinning a long run keeps the moves that took the largest share of the clock', () => {
  const pts = [];
  for (let i = 0; i < 20000; i++) pts.push({ left: 1000, used: 10 + (i % 7) });
  pts[12345] = { left: 1000, used: 900 };
  const kept = thin(pts);
  assert.ok(kept.length <= 1500 && kept.length > 1000, `${kept.length}`);
  assert.ok(kept.includes(pts[12345]));
  assert.strictEqual(thin(pts.slice(0, 100)).length, 100);
});
