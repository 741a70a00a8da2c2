'use strict';
// Reading PGN text: a file of one or several games, each its tags and its
// moves, with faults said in plain words ("move 9: Nf9 is not a legal move
// for White") rather than a parser's expectations. Comments, variations,
// NAGs and annotation marks are read past; the main line's moves are kept.

const { Chess, DEFAULT_POSITION } = require('chess.js');

const RESULTS = new Set(['1-0', '0-1', '1/2-1/2', '*']);
// A word written like a move (Nf9 too): one that is not legal is said to be
// so; any other word is said to be no move.
const MOVE_LIKE = /^(?:[NBRQK]?[a-h]?[0-9]?x?[a-h][0-9]+(?:=?[NBRQnbrq])?|O-O(?:-O)?)[+#]?$/;

// Tokens of the text: tags, move words, results; comments and variations are
// skipped here. Each token has its kind, its text and, for a tag, its value.
function tokenize(text) {
  const tokens = [];
  let i = 0;
  let depth = 0; // inside variations
  let line = 1;
  const n = text.length;
  const fail = (message) => {
    throw new Error(message);
  };
  while (i < n) {
    const c = text[i];
    if (c === '\n') {
      line++;
      i++;
      // An escape line (% in the first column) is ignored whole.
      if (text[i] === '%') while (i < n && text[i] !== '\n') i++;
      continue;
    }
    if (/\s/.test(c)) {
      i++;
      continue;
    }
    if (c === '{') {
      const end = text.indexOf('}', i + 1);
      if (end < 0) fail(`line ${line}: a comment opened with { is not closed with }`);
      line += (text.slice(i, end).match(/\n/g) || []).length;
      i = end + 1;
      continue;
    }
    if (c === ';') {
      while (i < n && text[i] !== '\n') i++;
      continue;
    }
    if (c === '(') {
      depth++;
      i++;
      continue;
    }
    if (c === ')') {
      if (depth === 0) fail(`line ${line}: a ) closes a variation that was never opened`);
      depth--;
      i++;
      continue;
    }
    if (c === '[' && depth === 0) {
      const m = /^\[\s*([A-Za-z0-9_]+)\s*"((?:[^"\\\n]|\\.)*)"\s*\]/.exec(text.slice(i, i + 600));
      if (!m) fail(`line ${line}: a tag must look like [Name "value"]`);
      tokens.push({ kind: 'tag', name: m[1], value: m[2].replace(/\\(.)/g, '$1'), line });
      i += m[0].length;
      continue;
    }
    let j = i;
    while (j < n && !/[\s{}()[\];]/.test(text[j])) j++;
    if (j === i) j = i + 1; // a stray ] or }
    const word = text.slice(i, j);
    i = j;
    if (depth > 0) continue;
    tokens.push({ kind: 'word', text: word, line });
  }
  if (depth > 0) fail('a variation opened with ( is not closed with )');
  return tokens;
}

// The games of the text: [{ tags: [[name, value]...], words: [...], result }].
// A game ends at its result, or where the next game's tags begin.
function splitGames(text) {
  const games = [];
  let game = null;
  const fresh = () => ({ tags: [], words: [], result: null });
  for (const t of tokenize(text)) {
    if (t.kind === 'tag') {
      if (!game || game.words.length || game.result) {
        game = fresh();
        games.push(game);
      }
      game.tags.push([t.name, t.value]);
      continue;
    }
    if (!game || game.result) {
      game = fresh();
      games.push(game);
    }
    if (RESULTS.has(t.text)) game.result = t.text;
    else game.words.push(t);
  }
  return games;
}

// What a move word is once its move number, NAGs and marks are taken off:
// null for a word that is no move at all (a move number, a NAG).
function moveText(word) {
  if (/^\$\d+$/.test(word)) return null;
  // "12.", "12...", "12", and "12.e4" written without a space; castling
  // written with zeros is no move number
  const numbered = /^0-0/.test(word) ? null : /^(\d+)(\.*)(.*)$/.exec(word);
  let w = numbered ? numbered[3] : word;
  if (w === '') return null;
  w = w.replace(/(?:[!?]{1,2})+$/, '').replace(/e\.p\.$/, '');
  if (w === '') return null;
  return w.replace(/^0-0-0/, 'O-O-O').replace(/^0-0/, 'O-O').replace(/=([nbrq])/, (_, p) => `=${p.toUpperCase()}`);
}

function label(game, index) {
  const tag = Object.fromEntries(game.tags);
  const known = (v) => v && !/^[?.\s-]*$/.test(v);
  const players = `${known(tag.White) ? tag.White : '?'} – ${known(tag.Black) ? tag.Black : '?'}`;
  const where = [tag.Event, tag.Date].filter(known).join(', ');
  return `${index + 1}. ${players}${where ? ` (${where})` : ''} ${tag.Result || game.result || '*'}`;
}

// One game of the text, played out with chess.js: { tags, fen, moves (in
// coordinates), result, games (a label for each game of the text, for a
// choice) }. Throws with a plain message at the first fault.
function readGame(text, index = 0) {
  if (typeof text !== 'string' || text.trim() === '') throw new Error('the PGN box is empty: paste a game into it first');
  const games = splitGames(text);
  if (games.length === 0) throw new Error('the text holds no game: no tags and no moves');
  if (!Number.isInteger(index)) throw new Error('the game to load must be given by its number');
  if (index < 0 || index >= games.length) throw new Error(`there is no game ${index + 1} in the text (it holds ${games.length})`);
  const game = games[index];
  const where = games.length > 1 ? `game ${index + 1}, ` : '';
  const tags = Object.fromEntries(game.tags);
  let fen = DEFAULT_POSITION;
  if (tags.FEN !== undefined) fen = tags.FEN.trim();
  let chess;
  try {
    chess = new Chess(fen);
  } catch (err) {
    throw new Error(`${where}the FEN tag is not a position: ${err.message.replace(/^Invalid FEN: /, '')}`);
  }
  const start = chess.fen();
  const moves = [];
  for (const w of game.words) {
    const san = moveText(w.text);
    if (san === null) continue;
    const number = chess.moveNumber();
    const side = chess.turn() === 'w' ? 'White' : 'Black';
    const at = `${where}move ${number}`;
    if (san === '--' || san === 'Z0') throw new Error(`${at}: ${san} (a null move) cannot be played on a board`);
    let m = null;
    try {
      m = chess.move(san);
    } catch {
      m = null;
    }
    if (!m) {
      if (!MOVE_LIKE.test(san)) throw new Error(`${at}: "${w.text}" is not a move (line ${w.line})`);
      const over = chess.isGameOver() ? ': the game is already over' : '';
      throw new Error(`${at}: ${san} is not a legal move for ${side}${over}`);
    }
    moves.push(m.lan);
  }
  return { tags: game.tags, fen: start, moves, result: game.result || tags.Result || null, games: games.map(label) };
}

module.exports = { readGame, moveText };
