'use strict';
// UCI options as the runner handles them: [[name, value]] lists with string
// values, merged by name as UCI compares them (without regard to case),
// checked against what the engine announced, and shown in labels.

function optionList(obj) {
  return Object.entries(obj || {}).map(([k, v]) => [k, String(v)]);
}

// Later lists override earlier ones; an option keeps the place where it
// first appeared, so the engine still gets them in the order written.
function mergeOptions(...lists) {
  const out = [];
  const at = new Map();
  for (const list of lists) {
    for (const [name, value] of list || []) {
      const k = name.toLowerCase();
      if (at.has(k)) out[at.get(k)] = [out[at.get(k)][0], value];
      else {
        at.set(k, out.length);
        out.push([name, value]);
      }
    }
  }
  return out;
}

function valueOf(list, name) {
  const hit = (list || []).find(([n]) => n.toLowerCase() === name.toLowerCase());
  return hit ? hit[1] : null;
}

const isTrue = (v) => v !== null && v.toLowerCase() === 'true';

function limitOptions(elo) {
  return [['UCI_LimitStrength', 'true'], ['UCI_Elo', String(elo)]];
}

// The UCI_Elo an engine plays at, or null at full strength.
function levelOf(list) {
  const elo = valueOf(list, 'UCI_Elo');
  return isTrue(valueOf(list, 'UCI_LimitStrength')) && elo !== null ? Number(elo) : null;
}

// "Full UCI, UCI_Elo 1400": a check by its name alone (or "off"), a level
// without the UCI_LimitStrength that goes with it.
function optionsLabel(list) {
  const level = levelOf(list);
  return (list || []).filter(([n]) => !(level !== null && n.toLowerCase() === 'uci_limitstrength')).map(([n, v]) => {
    if (v.toLowerCase() === 'true') return n;
    if (v.toLowerCase() === 'false') return `${n} off`;
    return `${n} ${v}`;
  }).join(', ');
}

// "option name NAME type TYPE [default D] [min A] [max B] [var V]...";
// returns { name, type, min, max, vars } or null.
function parseOptionLine(line) {
  const m = /^option name (.+?) type (\S+)(.*)$/.exec(line.trim());
  if (!m) return null;
  const decl = { name: m[1], type: m[2].toLowerCase(), min: null, max: null, vars: [] };
  const rest = m[3];
  const num = (k) => {
    const r = new RegExp(` ${k} (-?\\d+)`).exec(rest);
    return r ? Number(r[1]) : null;
  };
  decl.min = num('min');
  decl.max = num('max');
  for (const v of rest.split(/ var /).slice(1)) decl.vars.push(v.replace(/ (default|min|max) .*$/, '').trim());
  return decl;
}

// What is wrong with setting `value` on an option declared as `decl`, or null.
function optionProblem(decl, name, value) {
  if (!decl) return `no option "${name}"`;
  switch (decl.type) {
    case 'spin':
      if (!/^-?\d+$/.test(value) || (decl.min !== null && Number(value) < decl.min) || (decl.max !== null && Number(value) > decl.max)) {
        return `"${decl.name}" takes a whole number from ${decl.min} to ${decl.max}, not "${value}"`;
      }
      return null;
    case 'check':
      return /^(true|false)$/i.test(value) ? null : `"${decl.name}" is a check, not "${value}"`;
    case 'combo':
      return decl.vars.some((v) => v.toLowerCase() === value.toLowerCase()) ? null
        : `"${decl.name}" is one of ${decl.vars.join(', ')}, not "${value}"`;
    default:
      return null;
  }
}

module.exports = { optionList, mergeOptions, valueOf, isTrue, limitOptions, levelOf, optionsLabel, parseOptionLine, optionProblem };
