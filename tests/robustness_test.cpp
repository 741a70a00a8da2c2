// Broken positions, limits and hostile input, through the real binary: every
// case must end with the engine still answering isready.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_session.h"
#include "support/unplayable_positions.h"

using namespace velmor_test;

namespace {

using Robustness = EngineSession;

// ---- positions that cannot be played

TEST_F(Robustness, EveryCommandThatNeedsAGameRefusesAnUnplayablePosition) {
    const char* const commands[] = {
        "go depth 2", "go infinite", "go ponder", "think 1",         "hint",     "eval",      "perft 1",   "perft 3",
        "attacks",    "hung",        "moves",     "evasions",        "captures", "move e1e2", "move a1a2", "e1e2",
        "a1a2",       "moves",       "explain",   "explain squares",
    };
    for (const unplayable_case& c : unplayable_positions) {
        SCOPED_TRACE(c.what);
        const std::string refusal = std::string("Error, position not playable: ") + c.reason + "\n";
        EXPECT_EQ(e.ask(std::string("position fen ") + c.fen + "\n"), "");
        const std::string board = e.ask("board\n");
        for (const char* command : commands) {
            std::string want = refusal;
            if (std::string(command).rfind("go", 0) == 0) want += "bestmove a1a1 \n";
            // a search that did start would wait for ever: stop at the first miss
            ASSERT_EQ(e.ask(std::string(command) + "\n"), want) << command;
        }
        EXPECT_EQ(e.ask(std::string("position fen ") + c.fen + " moves e1e2\n"), refusal);
        EXPECT_EQ(e.ask(std::string("setboard ") + c.fen + "\nundo\n"), "undo: no move to take back\n");
        // depth 0 needs no game, and text that is no move is still no move
        EXPECT_EQ(mask_times(e.ask("perft 0\n")), "perft for depth 0\nNodes: 0   time: <t>   Nodes/sec: <t>\n");
        EXPECT_EQ(e.ask("xyzzy\n"), "illegal command: xyzzy\n");
        // nothing of it changed the position
        EXPECT_EQ(e.ask("board\n"), board);
    }
}

TEST_F(Robustness, SixteenPiecesOfAColourArePlayable) {
    e.ask("position fen 4k3/8/8/8/8/PPPPPPP1/PPPPPPPP/K7 w - - 0 1\n");
    EXPECT_EQ(mask_times(e.ask("perft 1\n")), "perft for depth 1\nNodes: 10   time: <t>   Nodes/sec: <t>\n");
}

// Moves are found among the generated ones, so a king may step into check;
// the position reached is then refused, and a typed move can be taken back.
TEST_F(Robustness, AMoveIntoCheckLeavesAnUnplayablePosition) {
    const std::string fen = "4k3/8/8/8/8/8/r7/4K3 w - - 0 1";
    const std::string refusal = "Error, position not playable: the side not to move is in check\n";
    EXPECT_EQ(e.ask("position fen " + fen + " moves e1d2 e8e7\n"), refusal);
    EXPECT_EQ(find_line(e.ask("board\n"), "total ply: "), "total ply: 1");
    ASSERT_EQ(e.ask("go depth 1\n"), refusal + "bestmove a1a1 \n");
    EXPECT_EQ(e.ask("setboard " + fen + "\ne1d2\nmoves\n"), refusal);
    EXPECT_EQ(e.ask("undo\n"), "unmaking move: 0x413\n");
    EXPECT_EQ(e.ask("moves\n").substr(0, 6), "e1d1 \n");
}

// ---- limits of the records

TEST_F(Robustness, MoveCommandsStopAtTheRecordLimit) {
    const char* const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string script;
    for (int i = 0; i < 58; i++) script += std::string("move ") + shuffle[i % 4] + "\n";
    EXPECT_EQ(e.ask(script), "");
    EXPECT_EQ(find_line(e.ask("board\n"), "total ply: "), "total ply: 58");
    // the 59th, as a command and as a bare move: one message each
    EXPECT_EQ(e.ask("move f3g1\nf3g1\n"), "Error, too many moves: f3g1 \nError, too many moves: f3g1 \n");
    EXPECT_EQ(e.ask("f3e6\nfoo\n"), "illegal command: f3e6\nillegal command: foo\n");
    EXPECT_EQ(find_line(e.ask("board\n"), "total ply: "), "total ply: 58");
    // the diagnostics still find their records at ply 58
    std::string said = e.ask("moves\ncaptures\nhung\nattacks\n");
    for (const char* part : {"h2h3 \n", "generating captures ... \nhung value: 0\nwhite attacks\n", "black attacks\n"})
        EXPECT_NE(said.find(part), std::string::npos) << part << " in:\n" << said;
    // taking one back makes room for one
    EXPECT_EQ(e.ask("undo\n"), "unmaking move: 0x7655\n");
    EXPECT_EQ(e.ask("g8f6\nmove f3g1\n"), "Error, too many moves: f3g1 \n");
    // a position command makes its moves from record 0, whatever ply was
    EXPECT_EQ(e.ask("position startpos moves e2e4 e7e5\n"), "");
    EXPECT_EQ(find_line(e.ask("board\n"), "total ply: "), "total ply: 2");
    // a search starts from ply 0 again
    ASSERT_TRUE(e.send_and_wait_line("go depth 1", "bestmove"));
    EXPECT_EQ(e.ask(""), "");
}

// A game of 900 plies (some 4500 characters) is read whole in both modes,
// and the side to move after it is the one the game left.
TEST_F(Robustness, LongGamesAreReadWhole) {
    const char* const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string line = "position startpos moves";
    for (int i = 0; i < 899; i++) line += std::string(" ") + shuffle[i % 4];
    ASSERT_GT(line.size(), 4500u);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "Full UCI" : "the old mode");
        if (full) {
            ASSERT_TRUE(e.send_and_wait_line("uci\nsetoption name Full UCI value true\nisready", "readyok"));
        }
        EXPECT_EQ(e.ask(line + "\n"), "");
        const std::string board = e.ask("board\n");
        EXPECT_EQ(find_line(board, "total ply: "), "total ply: 899");
        ASSERT_TRUE(e.send_and_wait_line("go depth 2", "bestmove"));
        // black's pieces stand on ranks 6 to 8
        const std::string best = words(find_line(e.recent(), "bestmove "))[1];
        EXPECT_GE(best[1], '6') << best << ": a move for white";
    }
}

// A list longer than the history the engine keeps stops at its limit with
// one message; the moves before it stay made.
TEST_F(Robustness, PositionLinesBeyondTheHistoryStopAtItsLimit) {
    const char* const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string line = "position startpos moves";
    for (int i = 0; i < 2100; i++) line += std::string(" ") + shuffle[i % 4];
    const std::string said = e.ask(line + "\n");
    EXPECT_EQ(said.rfind("Error, too many moves: ", 0), 0u) << said.substr(0, 200);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_EQ(find_line(e.ask("board\n"), "total ply: "), "total ply: 1984");
    ASSERT_TRUE(e.send_and_wait_line("go depth 2", "bestmove"));
    // 1984 plies of the shuffle lead back to the start
    EXPECT_EQ(mask_times(e.ask("perft 2\n")), "perft for depth 2\nNodes: 420   time: <t>   Nodes/sec: <t>\n");
}

// ---- numbers out of range

TEST_F(Robustness, HugeAndNegativeNumbers) {
    EXPECT_EQ(e.ask("setoption name Hash value 99999999999\n"), "setting hash size to 256\n");
    EXPECT_EQ(e.ask("setoption name Hash value -99999999999\n"), "setting hash size to 4\n");
    // an empty clock stops even an endless depth at the first poll
    e.ask("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1\n");
    ASSERT_TRUE(e.send_and_wait_line("go depth 2147483647 wtime 0 btime 0", "bestmove", 30000));
    EXPECT_NE(e.recent().find("Nodes: 8192 "), std::string::npos) << e.recent();
    EXPECT_EQ(e.ask(""), "");
    ASSERT_TRUE(e.send_and_wait_line("go wtime -5000 btime -5000", "bestmove", 30000));
    EXPECT_NE(e.recent().find("Using 0.0  secs out of -5.0 time left\n"), std::string::npos) << e.recent();
    EXPECT_EQ(e.ask(""), "");
    // the largest clock with one move to go: the share is no overflowed number
    ASSERT_TRUE(e.send_and_wait_line("go depth 1 wtime 2147483647 btime 2147483647 movestogo 1", "bestmove"));
    EXPECT_NE(e.recent().find("Using 1717986.917  secs out of 429496.730 time left\n"), std::string::npos)
        << e.recent();
    ASSERT_TRUE(e.send_and_wait_line("go depth 1 movestogo -3 wtime 4000", "bestmove"));
    EXPECT_NE(e.recent().find("got -3 from line -3 wtime 4000\n"), std::string::npos) << e.recent();
    ASSERT_TRUE(e.send_and_wait_line("think -99999999999", "max hist: "));
    EXPECT_EQ(e.ask(""), "");
}

// ---- input between and around searches

TEST_F(Robustness, IdleProtocolNoiseIsHarmless) {
    EXPECT_EQ(e.ask("stop\nstop\nponderhit\n\n\n   \n\t\t\nucinewgame\ndebug off\n"), "");
    e.mark();
    e.write_raw("go infinite\nstop\n");
    ASSERT_TRUE(e.wait_line("bestmove"));
    EXPECT_EQ(e.ask("stop\n"), "");
}

// ---- broken FEN text: set up, then list, count and search

struct fen_case {
    const char* what;
    const char* fen;
    bool refused;       // setup says FEN error (and keeps what it read)
    int perft3;         // perft 3 count; -1: refused as not playable for want of kings
    const char* state;  // the castle, enpassant and side lines of board; empty: not checked
};

const fen_case odd_fens[] = {
    {"board field only", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", false, 9322,
     "Castle: 0\nenpassant: c0\nside: 0\n"},
    {"no castling field", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b", false, 9322,
     "Castle: 0\nenpassant: c0\nside: 1\n"},
    {"no en passant field", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", false, 9322,
     "Castle: f\nenpassant: c0\nside: 0\n"},
    {"en passant e4", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1", false, 9322,
     "Castle: f\nenpassant: 34\nside: 0\n"},
    {"en passant z9", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 1", false, 9322,
     "Castle: f\nenpassant: 99\nside: 0\n"},
    {"en passant -x", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -x 0 1", false, 9322,
     "Castle: f\nenpassant: c0\nside: 1\n"},
    {"en passant cut short", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e", false, 9322,
     "Castle: f\nenpassant: c0\nside: 0\n"},
    {"en passant behind a pawn", "4k3/8/8/8/8/8/3Pp3/4K3 w - e3 0 1", false, 218,
     "Castle: 0\nenpassant: 24\nside: 0\n"},
    {"castling letters in excess", "4k3/8/8/8/8/8/8/4K3 w KQkqKQkq - 0 1", false, 200, ""},
    {"castling without rooks", "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", false, 200, "Castle: f\nenpassant: c0\nside: 0\n"},
    {"castling with a knight in the corner", "rn2k2r/8/8/8/8/8/8/4K2N w Kkq - 0 1", false, 1632, ""},
    // the rights stay, so Kf1-e1 castles later: 42 more than with "kq" alone
    {"castling rights, king off its square", "r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", false, 12032, ""},
    {"nine files", "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, -1, ""},
    {"digit 9", "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, -1, ""},
    {"eight plus one", "rnbqkbnr/pppppppp/71/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 9322, ""},
    {"bad letter", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", true, 9222, ""},
    {"too many ranks", "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", false, -1, ""},
    {"short ranks", "4k/8/8/8/8/8/8/4K w - - 0 1", false, 200, ""},
    {"pawns on the first and last ranks", "P3k2p/8/8/8/8/8/8/p3K2P w - - 0 1", false, 318, ""},
    {"black pawns on their first rank", "pppPk3/8/8/8/8/8/8/PPPpK3 b - - 0 1", false, 664, ""},
    {"pawn about to promote onto a rank of pawns", "4k3/1P6/8/8/8/8/1p6/4K3 w - - 0 1", false, 767, ""},
    {"side letter B", "4k3/8/8/8/8/8/8/4K3 B - - 0 1", false, 200, "Castle: 0\nenpassant: c0\nside: 0\n"},
    {"empty text", "", false, -1, ""},
    {"blanks", "   ", false, -1, ""},
};

TEST_F(Robustness, OddFenTextIsReadListedCountedAndSearched) {
    for (const fen_case& c : odd_fens) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(e.ask(std::string("position fen ") + c.fen + "\n"), c.refused ? "FEN error \n" : "");
        std::string board = e.ask("board\n");
        ASSERT_EQ(board.find("[no readyok]"), std::string::npos) << board;
        if (*c.state) {
            EXPECT_EQ(find_line(board, "Castle: ") + "\n" + find_line(board, "enpassant: ") + "\n" +
                          find_line(board, "side: ") + "\n",
                      c.state);
        }
        for (const char* command : {"moves", "captures", "hung", "attacks", "evasions", "explain squares"}) {
            std::string said = e.ask(std::string(command) + "\n", 30000);
            ASSERT_EQ(said.find("[no readyok]"), std::string::npos) << command << ":\n" << said;
        }
        const std::string counted = mask_times(e.ask("perft 3\n", 30000));
        if (c.perft3 < 0) {
            EXPECT_EQ(counted, "Error, position not playable: needs exactly one king of each colour\n");
        } else {
            EXPECT_EQ(counted,
                      "perft for depth 3\nNodes: " + std::to_string(c.perft3) + "   time: <t>   Nodes/sec: <t>\n");
        }
        ASSERT_TRUE(e.send_and_wait_line("go depth 3", "bestmove", 30000)) << e.recent();
        // a playable position has a legal move to answer with
        EXPECT_EQ(find_line(e.recent(), "bestmove") == "bestmove a1a1 ", c.perft3 < 0) << e.recent();
        EXPECT_EQ(e.ask(""), "");
    }
}

TEST_F(Robustness, MatedAndStalematedSidesHaveNoBestMove) {
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        SCOPED_TRACE(fen);
        e.ask(std::string("position fen ") + fen + "\n");
        ASSERT_TRUE(e.send_and_wait_line("go depth 3", "bestmove"));
        EXPECT_EQ(find_line(e.recent(), "bestmove"), "bestmove a1a1 ");
        EXPECT_EQ(mask_times(e.ask("perft 3\n")), "perft for depth 3\nNodes: 0   time: <t>   Nodes/sec: <t>\n");
    }
}

}  // namespace
