'use strict';
// PGN text for a finished game record.

const SEVEN = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];

// PGN allows \" in tag values, but not every reader does (chess.js does
// not), so quotes become single quotes.
function quote(v) {
  return String(v).replace(/\\/g, '/').replace(/"/g, "'");
}

// Comments may not contain '}'.
function commentText(c) {
  return String(c).replace(/[{}]/g, '');
}

function wrap(tokens, width = 79) {
  const lines = [];
  let cur = '';
  for (const t of tokens) {
    if (cur && cur.length + 1 + t.length > width) {
      lines.push(cur);
      cur = t;
    } else {
      cur = cur ? `${cur} ${t}` : t;
    }
  }
  if (cur) lines.push(cur);
  return lines.join('\n');
}

// headers: object in the order to print (the seven standard tags first).
function toPgn(headers, played, result, finalComment) {
  const keys = SEVEN.filter((k) => k in headers).concat(Object.keys(headers).filter((k) => !SEVEN.includes(k)));
  const head = keys.map((k) => `[${k} "${quote(headers[k])}"]`).join('\n');
  const tokens = [];
  // A game set up from a FEN numbers its moves from there, black's first as "N...".
  const fen = headers.FEN ? String(headers.FEN).split(' ') : [];
  const shift = fen[1] === 'b' ? 1 : 0;
  const first = Number(fen[5]) || 1;
  played.forEach((m, i) => {
    const k = i + shift;
    if (k % 2 === 0) tokens.push(`${first + k / 2}.`);
    else if (i === 0) tokens.push(`${first}...`);
    tokens.push(m.san);
    // The game's end goes into the last move's comment: some readers
    // (chess.js among them) reject two comments in a row.
    const last = i === played.length - 1 && finalComment;
    const c = [m.comment, last ? finalComment : null].filter(Boolean).join('; ');
    if (c) tokens.push(`{${commentText(c)}}`);
  });
  if (!played.length && finalComment) tokens.push(`{${commentText(finalComment)}}`);
  tokens.push(result);
  return `${head}\n\n${wrap(tokens)}\n\n`;
}

function pgnDate(d = new Date()) {
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}.${p(d.getMonth() + 1)}.${p(d.getDate())}`;
}

module.exports = { toPgn, pgnDate };
