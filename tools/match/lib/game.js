'use strict';
// One game between two started UCI engines, refereed by chess.js.

const { Chess } = require('chess.js');
const { EngineFault } = require('./uci');

// Fixed-depth games still send a clock: Velmor budgets time from the last
// wtime/btime it saw even when given a depth (and would stop almost at once
// without one), and its check extensions can make a fixed depth take minutes
// in a mating attack. With movestogo 1 it spends eight tenths of the clock at
// most, so the clock is sized to a quarter of the move timeout: the depth
// decides the move, and the clock only keeps a runaway search finite.
function depthClockMs(moveTimeoutMs) {
  return Math.max(1000, Math.floor((moveTimeoutMs * 5) / 16));
}

// Plays a move given in UCI notation if it is legal exactly as written, and
// returns chess.js's record of it, else null with the board untouched. One
// move, not the verbose list of all: that list costs a SAN and two FENs per
// legal move, and with several games at once the time the runner spends
// there is time it cannot read an engine's answer, which at a one-second
// game shows up as the engine's own overrun.
function tryMove(chess, uci) {
  let m;
  try {
    m = chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
  } catch {
    return null;
  }
  // chess.js ignores a promotion letter on a move that is not one (e2e4q)
  if (m.lan !== uci) {
    chess.undo();
    return null;
  }
  return m;
}

// Result of the rules alone, or null while the game goes on.
function adjudicate(chess) {
  if (chess.isCheckmate()) {
    const winner = chess.turn() === 'w' ? 'b' : 'w';
    return { result: winner === 'w' ? '1-0' : '0-1', termination: 'normal', why: 'checkmate', winner };
  }
  const draw = (why) => ({ result: '1/2-1/2', termination: 'normal', why, winner: null });
  if (chess.isStalemate()) return draw('stalemate');
  if (chess.isInsufficientMaterial()) return draw('insufficient material');
  if (chess.isThreefoldRepetition()) return draw('threefold repetition');
  if (chess.isDrawByFiftyMoves()) return draw('fifty-move rule');
  return null;
}

const TERMINATION = {
  illegal: 'rules infraction',
  garbled: 'rules infraction',
  crash: 'abandoned',
  hang: 'stalled',
  time: 'time forfeit',
};

const FAULT_WORDS = {
  illegal: 'illegal move',
  garbled: 'unparseable output',
  crash: 'crash',
  hang: 'hang',
  time: 'lost on time',
};

// Score as the mover saw it, e.g. "+0.35/12".
function fmtScore(info) {
  if (!info) return null;
  let s;
  if (info.mate !== undefined) s = (info.mate > 0 ? '+M' : '-M') + Math.abs(info.mate);
  else s = (info.cp >= 0 ? '+' : '') + (info.cp / 100).toFixed(2);
  return info.depth !== undefined ? `${s}/${info.depth}` : s;
}

// h:mm:ss.s as in PGN clock comments.
function fmtClock(ms) {
  const tenths = Math.round(Math.max(0, ms) / 100);
  const h = Math.floor(tenths / 36000);
  const m = Math.floor((tenths % 36000) / 600);
  const sec = ((tenths % 600) / 10).toFixed(1).padStart(4, '0');
  return `${h}:${String(m).padStart(2, '0')}:${sec}`;
}

// Moves the side still has to make before its clock is refilled, counted
// from the start of the game (book moves included), or 0 without movestogo.
function movesToGo(tc, movesMade) {
  return tc.movestogo ? tc.movestogo - (movesMade % tc.movestogo) : 0;
}

// The side's clock after a move that took usedMs: the increment comes back,
// and with movestogo the base is added again once a period's moves are made.
function clockAfter(tc, leftMs, usedMs, movesMade) {
  let t = leftMs - usedMs + tc.incMs;
  if (tc.movestogo && movesMade % tc.movestogo === 0) t += tc.baseMs;
  return t;
}

// sides: { w: { engine, name, depth, tc, timedDepth, ponder }, b: { ... } }; tc is the
//   side's own clock { baseMs, incMs, movestogo } (time odds), or absent for
//   the mode's; timedDepth is a depth sent along with the clock, if any;
//   marginMs, if given, replaces the mode's for that side; ponder set, the
//   side thinks on the reply it expects while the other side moves (timed
//   games only): go ponder with the clocks as they stand; the expected reply
//   played is a ponderhit, and the side's clock runs from there; another is
//   a stop, whose answer is dropped, and a search as usual.
// mode: { kind: 'time', baseMs, incMs, movestogo, marginMs, graceMs }
//     | { kind: 'depth', moveTimeoutMs, graceMs }
// Returns the game record, with rec.timing[side] listing per move the clock
// before it, the increment, movestogo, the time used, the nodes searched and
// whether the move was a ponder hit. Never throws for an engine's misbehaviour.
async function playGame(args) {
  const pondering = { w: null, b: null }; // { move } of a ponder search under way
  try {
    return await playMoves(args, pondering);
  } finally {
    // a game over, or lost, while a side ponders: its search is stopped
    for (const side of ['w', 'b']) {
      if (!pondering[side]) continue;
      try {
        await args.sides[side].engine.ponderMiss(args.mode.graceMs);
      } catch (e) {
        if (!(e instanceof EngineFault)) throw e;
      }
    }
  }
}

async function playMoves({ sides, opening, mode }, pondering) {
  // An opening is a line of moves from the start, or a position (opening.fen).
  const chess = opening.fen ? new Chess(opening.fen) : new Chess();
  const start = opening.fen ? `position fen ${opening.fen}` : 'position startpos';
  const moves = []; // every move in UCI, opening included
  const played = []; // { san, comment }
  for (const mv of opening.uci || []) {
    const r = chess.move({ from: mv.slice(0, 2), to: mv.slice(2, 4), promotion: mv[4] });
    moves.push(mv);
    played.push({ san: r.san, comment: 'book' });
  }
  const tcOf = {};
  for (const side of ['w', 'b']) {
    tcOf[side] = sides[side].tc || { baseMs: mode.baseMs, incMs: mode.incMs, movestogo: mode.movestogo || 0 };
  }
  const clocks = { w: tcOf.w.baseMs, b: tcOf.b.baseMs };
  const rec = { opening: opening.name, moves, played, fault: null, illegalMove: null, timing: { w: [], b: [] } };

  const finish = (res) => Object.assign(rec, res, { fen: chess.fen(), clocks });
  const fault = (side, kind, detail) => {
    const other = side === 'w' ? 'b' : 'w';
    rec.fault = { side, kind, detail };
    return finish({
      result: side === 'w' ? '0-1' : '1-0',
      termination: TERMINATION[kind],
      why: `${FAULT_WORDS[kind]}: ${detail}`,
      reason: `${sides[side].name} loses by ${FAULT_WORDS[kind]}: ${detail}`,
      winner: other,
    });
  };

  for (const side of ['w', 'b']) {
    try {
      await sides[side].engine.newGame();
    } catch (e) {
      if (!(e instanceof EngineFault)) throw e;
      return fault(side, e.kind, `${e.detail} (new game)`);
    }
  }

  // Overrun tolerated before the flag falls; the clock may go below zero
  // by that much in all, and is sent as zero meanwhile.
  const marginOf = (side) => (sides[side].marginMs !== undefined ? sides[side].marginMs : mode.marginMs);
  // Moves made so far by a side, the book's included.
  const movesOf = (side) => (side === 'w' ? Math.ceil(moves.length / 2) : Math.floor(moves.length / 2));

  for (;;) {
    const over = adjudicate(chess);
    if (over) {
      const reason = over.winner ? `${sides[over.winner].name} wins by checkmate` : `draw by ${over.why}`;
      return finish({ ...over, reason });
    }
    const side = chess.turn();
    const { engine } = sides[side];
    const positionCmd = start + (moves.length ? ' moves ' + moves.join(' ') : '');
    let goCmd;
    let deadline;
    let mtg = 0;
    if (mode.kind === 'time') {
      const w = Math.max(0, Math.floor(clocks.w));
      const b = Math.max(0, Math.floor(clocks.b));
      goCmd = `go wtime ${w} btime ${b} winc ${tcOf.w.incMs} binc ${tcOf.b.incMs}`;
      mtg = movesToGo(tcOf[side], movesOf(side));
      if (mtg) goCmd += ` movestogo ${mtg}`;
      // A depth left over from an earlier go would otherwise still bind
      // Velmor; other engines take a depth as a reason to ignore the clock.
      if (sides[side].timedDepth) goCmd += ` depth ${sides[side].timedDepth}`;
      deadline = clocks[side] + marginOf(side);
    } else {
      const clock = depthClockMs(mode.moveTimeoutMs);
      goCmd = `go depth ${sides[side].depth} wtime ${clock} btime ${clock} movestogo 1`;
      deadline = mode.moveTimeoutMs;
    }

    let answer;
    const pondered = pondering[side];
    pondering[side] = null;
    const hitPonder = pondered !== null && moves[moves.length - 1] === pondered.move;
    try {
      if (hitPonder) {
        answer = await engine.ponderhit(deadline, mode.graceMs);
      } else {
        if (pondered) await engine.ponderMiss(mode.graceMs);
        answer = await engine.search(positionCmd, goCmd, deadline, mode.graceMs);
      }
    } catch (e) {
      if (!(e instanceof EngineFault)) throw e;
      if (e.kind === 'hang' && mode.kind === 'depth') {
        return fault(side, 'hang', `no bestmove within ${mode.moveTimeoutMs} ms at depth ${sides[side].depth}`);
      }
      return fault(side, e.kind, e.detail);
    }

    const { best, elapsedMs } = answer;
    if (mode.kind === 'time') {
      if (elapsedMs > clocks[side] + marginOf(side)) {
        return fault(side, 'time', `took ${Math.round(elapsedMs)} ms with ${Math.round(clocks[side])} ms on the clock`);
      }
    } else if (answer.late) {
      return fault(side, 'hang', `no bestmove within ${mode.moveTimeoutMs} ms at depth ${sides[side].depth}`);
    }

    if (best.move === null) {
      rec.illegalMove = answer.line;
      return fault(side, 'illegal', `"${answer.line}" claims no move, but ${chess.moves().length} are legal`);
    }
    const hit = tryMove(chess, best.move);
    if (!hit) {
      rec.illegalMove = best.move;
      const nullish = best.move.slice(0, 2) === best.move.slice(2, 4) ? ' (no move found?)' : '';
      return fault(side, 'illegal', `${best.move}${nullish} in ${chess.fen()}`);
    }
    moves.push(hit.lan);
    const info = engine.lastInfo;
    rec.timing[side].push({ left: mode.kind === 'time' ? clocks[side] : null, inc: mode.kind === 'time' ? tcOf[side].incMs : 0, mtg, used: elapsedMs,
      nodes: info && info.nodes !== undefined ? info.nodes : null, hit: hitPonder });
    const score = fmtScore(info);
    const secs = (elapsedMs / 1000).toFixed(elapsedMs < 10 ? 3 : 2) + 's';
    let comment = score ? `${score} ${secs}` : secs;
    if (mode.kind === 'time') {
      clocks[side] = clockAfter(tcOf[side], clocks[side], elapsedMs, movesOf(side));
      comment += ` [%clk ${fmtClock(clocks[side])}]`;
    }
    played.push({ san: hit.san, comment });
    if (sides[side].ponder && mode.kind === 'time' && best.ponder && !adjudicate(chess)) {
      const reply = tryMove(chess, best.ponder);
      if (reply) {
        chess.undo();
        const w = Math.max(0, Math.floor(clocks.w));
        const b = Math.max(0, Math.floor(clocks.b));
        let ponderGo = `go ponder wtime ${w} btime ${b} winc ${tcOf.w.incMs} binc ${tcOf.b.incMs}`;
        const next = movesToGo(tcOf[side], movesOf(side));
        if (next) ponderGo += ` movestogo ${next}`;
        if (sides[side].timedDepth) ponderGo += ` depth ${sides[side].timedDepth}`;
        engine.startPonder(`${start} moves ${moves.join(' ')} ${reply.lan}`, ponderGo);
        pondering[side] = { move: reply.lan };
      }
    }
  }
}

module.exports = { playGame, adjudicate, tryMove, fmtClock, depthClockMs, movesToGo, clockAfter };
