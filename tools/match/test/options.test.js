'use strict';
// Options as the runner merges, labels and checks them against what an
// engine announced.
const test = require('node:test');
const assert = require('node:assert');
const { mergeOptions, optionsLabel, levelOf, parseOptionLine, optionProblem } = require('../lib/options');

test('later options override earlier ones by name, whatever the case, and keep the first place', () => {
  const merged = mergeOptions([['Hash', '16'], ['Full UCI', 'false']], [['MultiPV', '2'], ['full uci', 'true']], [['hash', '32']]);
  assert.deepStrictEqual(merged, [['Hash', '32'], ['Full UCI', 'true'], ['MultiPV', '2']]);
});

test('labels name a check alone, a level by its UCI_Elo, anything else by name and value', () => {
  const cases = [
    [[], ''],
    [[['Full UCI', 'true']], 'Full UCI'],
    [[['Full UCI', 'false']], 'Full UCI off'],
    [[['Full UCI', 'true'], ['UCI_LimitStrength', 'true'], ['UCI_Elo', '1400']], 'Full UCI, UCI_Elo 1400'],
    [[['UCI_Elo', '1400']], 'UCI_Elo 1400'], // not limited: the level alone says nothing, so both show
    [[['Move Overhead', '30'], ['MultiPV', '4']], 'Move Overhead 30, MultiPV 4'],
  ];
  for (const [list, label] of cases) assert.strictEqual(optionsLabel(list), label, JSON.stringify(list));
  assert.strictEqual(levelOf([['UCI_LimitStrength', 'true'], ['UCI_Elo', '1400']]), 1400);
  assert.strictEqual(levelOf([['UCI_LimitStrength', 'false'], ['UCI_Elo', '1400']]), null);
});

test('a value is checked against the option as the engine announced it', () => {
  const spin = parseOptionLine('option name UCI_Elo type spin default 1350 min 1350 max 2850');
  const check = parseOptionLine('option name Full UCI type check default false');
  const combo = parseOptionLine('option name Style type combo default Normal var Solid var Normal var Risky');
  assert.deepStrictEqual(spin, { name: 'UCI_Elo', type: 'spin', min: 1350, max: 2850, vars: [] });
  assert.deepStrictEqual(combo.vars, ['Solid', 'Normal', 'Risky']);
  const cases = [
    [spin, '1350', null],
    [spin, '2850', null],
    [spin, '1000', /takes a whole number from 1350 to 2850, not "1000"/],
    [spin, '1400.5', /whole number/],
    [check, 'TRUE', null],
    [check, 'yes', /is a check, not "yes"/],
    [combo, 'risky', null],
    [combo, 'Wild', /one of Solid, Normal, Risky/],
    [undefined, '1', /no option "Nope"/],
  ];
  for (const [decl, value, problem] of cases) {
    const p = optionProblem(decl, 'Nope', value);
    if (problem) assert.match(p, problem, value);
    else assert.strictEqual(p, null, value);
  }
});
