'use strict';
// Plans: legs with their opponents' options, labels, clocks and game counts,
// and the entries that are refused.
const test = require('node:test');
const assert = require('node:assert');
const { planLegs, tableOrder } = require('../lib/plan');

const opponents = {
  sf: { path: '/usr/games/stockfish', options: { Threads: 1, Hash: 16 } },
  peer: { path: '/usr/games/peer', margin: 250, options: { Threads: 1 } },
};

test('legs carry the opponent, its strength limit, both clocks or depths, and labels', () => {
  const legs = planLegs({
    opponents,
    legs: [
      { opponent: 'sf', elo: 1800, tc: '40/4', games: 6 },
      { opponent: 'peer', tc: '10+0.1', oppTc: '1+0.04', games: 4 },
      { opponent: 'peer', depth: 6, oppDepth: 5, games: 2 },
      { opponent: 'sf', elo: 2000, depth: 6, games: 2 },
    ],
  });
  assert.deepStrictEqual(legs.map((l) => [l.oppLabel, l.tcLabel, l.games]), [
    ['sf@1800', '40/4', 6],
    ['peer', '10+0.1 vs 1+0.04', 4],
    ['peer', 'depth 6 vs 5', 2],
    ['sf@2000', 'depth 6', 2],
  ]);
  assert.deepStrictEqual(legs[0].options, [['Threads', '1'], ['Hash', '16'], ['UCI_LimitStrength', 'true'], ['UCI_Elo', '1800']]);
  assert.deepStrictEqual(legs[0].oppTc, legs[0].tc);
  assert.deepStrictEqual(legs[1].oppTc, { baseMs: 1000, incMs: 40, movestogo: 0 });
  assert.deepStrictEqual([legs[1].options, legs[1].oppMargin, legs[0].oppMargin], [[['Threads', '1']], 250, undefined]);
  assert.deepStrictEqual([legs[3].depth, legs[3].oppDepth], [6, 6]);
  // a total asked for scales every leg, in whole pairs
  const plan = { opponents, legs: [{ opponent: 'sf', tc: '1+0', games: 40 }, { opponent: 'sf', tc: '1+0', games: 60 }] };
  assert.deepStrictEqual(planLegs(plan, { games: 10 }).map((l) => l.games), [4, 6]);
});

test('legs carry Velmor\'s own options and levels into their labels; Velmor can be the opponent', () => {
  const plan = {
    opponents: { ...opponents, sf: { ...opponents.sf, eloRange: [1350, 2850] }, velmor: { options: { 'Full UCI': true } } },
    legs: [
      { opponent: 'sf', elo: 2000, tc: '3+2', games: 2 },
      { opponent: 'sf', elo: 2000, tc: '3+2', options: { 'Full UCI': true, 'Move Overhead': 30 }, games: 2 },
      { opponent: 'sf', tc: '10+0.1', levels: [1000, 1400, 1600], games: 4 },
      { opponent: 'velmor', tc: '10+0.1', level: 1000, elo: 1400, oppOptions: { MultiPV: 1 }, games: 2 },
      { opponent: 'sf', elo: 2000, depth: 6, options: { 'Full UCI': true }, games: 2 },
    ],
  };
  const legs = planLegs(plan);
  // 1000 is below stockfish's range: that level is left to the Velmor-against-Velmor leg
  assert.deepStrictEqual(legs.map((l) => [l.oppLabel, l.tcLabel, l.clockTag]), [
    ['sf@2000', '3+2', '3+2'],
    ['sf@2000', '3+2 Full UCI, Move Overhead 30', '3+2 Full UCI, Move Overhead 30'],
    ['sf@1400', '10+0.1 UCI_Elo 1400', '10+0.1 UCI_Elo 1400'],
    ['sf@1600', '10+0.1 UCI_Elo 1600', '10+0.1 UCI_Elo 1600'],
    ['velmor@1400', '10+0.1 UCI_Elo 1000', '10+0.1 UCI_Elo 1000'],
    ['sf@2000', 'depth 6 Full UCI', null],
  ]);
  assert.deepStrictEqual(legs[0].engineOptions, []);
  assert.deepStrictEqual(legs[2].engineOptions, [['UCI_LimitStrength', 'true'], ['UCI_Elo', '1400']]);
  assert.deepStrictEqual(legs[2].options, [['Threads', '1'], ['Hash', '16'], ['UCI_LimitStrength', 'true'], ['UCI_Elo', '1400']]);
  const self = legs[4];
  assert.deepStrictEqual([self.self, self.path, legs[0].self], [true, null, false]);
  assert.deepStrictEqual(self.options, [['Full UCI', 'true'], ['UCI_LimitStrength', 'true'], ['UCI_Elo', '1400'], ['MultiPV', '1']]);
  // only legs that differ in an option other than the level are compared
  const twin = { opponent: 'velmor', tc: '10+0.1', level: 1200, elo: 1400, games: 2 };
  assert.deepStrictEqual(tableOrder(legs.concat(planLegs({ ...plan, legs: [twin] }))).comparisons.map((c) => [c.opp, c.tc, c.ref]),
    [['sf@2000', '3+2 Full UCI, Move Overhead 30', '3+2']]);
  // --levels keeps the legs at those levels and plays the templates at them
  assert.deepStrictEqual(planLegs(plan, { levels: [1000, 1800] }).map((l) => `${l.oppLabel} ${l.tcLabel}`),
    ['sf@1800 10+0.1 UCI_Elo 1800', 'velmor@1400 10+0.1 UCI_Elo 1000']);
  assert.throws(() => planLegs(plan, { levels: [900] }), /no legs at levels 900/);
});

test('bad plans are refused, naming the leg', () => {
  const cases = [
    [{ legs: [] }, /no legs/],
    [{ opponents, legs: [{ opponent: 'nobody', tc: '1+0', games: 2 }] }, /leg 1: unknown opponent "nobody"/],
    [{ opponents, legs: [{ opponent: 'sf', tc: '1+0', games: 2 }, { opponent: 'sf', tc: 'fast', games: 2 }] }, /leg 2: bad time control "fast"/],
    [{ opponents, legs: [{ opponent: 'sf', tc: '1+0', oppTc: '0+0', games: 2 }] }, /leg 1: bad time control "0\+0"/],
    [{ opponents, legs: [{ opponent: 'sf', depth: 0, games: 2 }] }, /leg 1: depth/],
    [{ opponents, legs: [{ opponent: 'sf', tc: '1+0' }] }, /leg 1: games/],
    [{ opponents, legs: [{ opponent: 'sf', tc: '1+0', level: 1400, levels: [1400], games: 2 }] }, /leg 1: both level and levels/],
    [{ opponents, legs: [{ opponent: 'sf', tc: '1+0', levels: [], games: 2 }] }, /leg 1: levels wants a list/],
    // only the opponent named velmor may go without a path
    [{ opponents: { me: {} }, legs: [{ opponent: 'me', tc: '1+0', games: 2 }] }, /leg 1: unknown opponent "me"/],
    [{ opponents, legs: [{ opponent: 'velmor', tc: '1+0', games: 2 }] }, /leg 1: unknown opponent "velmor"/],
  ];
  for (const [plan, re] of cases) assert.throws(() => planLegs(plan), re);
});

test('the table lists opponents as the plan does, each by strength, then clocks from the shortest and depths last', () => {
  const legs = planLegs({
    opponents,
    legs: [
      { opponent: 'sf', elo: 2000, tc: '60+0.6', games: 2 },
      { opponent: 'peer', tc: '60+0.6', oppTc: '6+0.2', games: 2 },
      { opponent: 'sf', elo: 1800, tc: '10+0.1', games: 2 },
      { opponent: 'sf', elo: 2000, tc: '10+0.1', games: 2 },
      { opponent: 'sf', elo: 2000, tc: '40/4', games: 2 },
      { opponent: 'sf', elo: 2000, depth: 6, games: 2 },
      { opponent: 'peer', depth: 6, oppDepth: 8, games: 2 },
      { opponent: 'peer', depth: 6, oppDepth: 5, games: 2 },
      { opponent: 'sf', elo: 2000, tc: '1+0.01', games: 2 },
    ],
  });
  const order = tableOrder(legs);
  assert.deepStrictEqual(order.rows.map((r) => `${r.opp} ${r.tc}`), [
    'sf@1800 10+0.1', 'sf@2000 1+0.01', 'sf@2000 40/4', 'sf@2000 10+0.1', 'sf@2000 60+0.6', 'sf@2000 depth 6',
    'peer 60+0.6 vs 6+0.2', 'peer depth 6 vs 5', 'peer depth 6 vs 8',
  ]);
  assert.deepStrictEqual(order.clocks, ['1+0.01', '40/4', '10+0.1', '60+0.6']);
});
