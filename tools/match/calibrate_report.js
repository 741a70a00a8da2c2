#!/usr/bin/env node
'use strict';
// The calibration report: reads the PGN of finished calibration runs (a whole
// run or its parts, a level at a time) and writes calibration.md, the table
// of measured ratings, and calibration.svg, measured rating against label.
// See README.md.

const fs = require('node:fs');
const path = require('node:path');
const { readGames, calibrate, markdown, markdownTable, svgPlot } = require('./lib/calibration');

const REPO = path.resolve(__dirname, '..', '..');
const USAGE = `usage: node calibrate_report.js [--out DIR] [--readme FILE] PGN|DIR...
  PGN|DIR        games of calibration runs; a directory stands for its .pgn files
  --out DIR      where calibration.md and calibration.svg go (default: the first PGN's directory)
  --readme FILE  also put the table into FILE, between the lines
                 "<!-- calibration table -->" and "<!-- end of calibration table -->"
`;

function fail(msg) {
  process.stderr.write(`calibrate_report: ${msg}\n`);
  process.exit(2);
}

function main(argv) {
  let out = null;
  let readme = null;
  const inputs = [];
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--help' || a === '-h') {
      process.stdout.write(USAGE);
      return;
    }
    if (a === '--out' || a === '--readme') {
      if (i + 1 >= argv.length) fail(`${a} needs a value`);
      if (a === '--out') out = path.resolve(REPO, argv[++i]);
      else readme = path.resolve(REPO, argv[++i]);
    } else if (a.startsWith('--')) fail(`unknown option ${a}\n${USAGE}`);
    else inputs.push(path.resolve(REPO, a));
  }
  if (!inputs.length) fail(`no PGN given\n${USAGE}`);
  const files = [];
  for (const p of inputs) {
    if (!fs.existsSync(p)) fail(`${p} does not exist`);
    if (fs.statSync(p).isDirectory()) files.push(...fs.readdirSync(p).filter((f) => f.endsWith('.pgn')).sort().map((f) => path.join(p, f)));
    else files.push(p);
  }
  if (!files.length) fail(`no .pgn files in ${inputs.join(', ')}`);
  const games = files.flatMap((f) => readGames(fs.readFileSync(f, 'utf8')));
  const c = calibrate(games);
  if (!c.rows.length) fail(`no games with a level on both sides in ${files.join(', ')}`);
  const dir = out || path.dirname(files[0]);
  fs.mkdirSync(dir, { recursive: true });
  const md = markdown(c, files.map((f) => path.basename(f)));
  fs.writeFileSync(path.join(dir, 'calibration.md'), md);
  fs.writeFileSync(path.join(dir, 'calibration.svg'), svgPlot(c));
  if (readme) {
    const text = fs.readFileSync(readme, 'utf8');
    const re = /(<!-- calibration table -->\n)[\s\S]*?(<!-- end of calibration table -->)/;
    if (!re.test(text)) fail(`${readme} has no "<!-- calibration table -->" ... "<!-- end of calibration table -->" lines`);
    fs.writeFileSync(readme, text.replace(re, (_, a, b) => `${a}${markdownTable(c)}\n${b}`));
  }
  process.stdout.write(`${md}\ncalibrate_report: ${path.join(dir, 'calibration.md')}, ${path.join(dir, 'calibration.svg')}` +
    `${readme ? `, table into ${readme}` : ''}\n`);
}

main(process.argv.slice(2));
