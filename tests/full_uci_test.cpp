// The Full UCI option through the real binary: every go stands alone and
// honours what it carries, and a standard client reads only standard lines.
// Also the word the old mode gives when it will not honour a go, and the
// command-line arguments.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/engine_process.h"
#include "support/engine_session.h"

using namespace velmor_test;

namespace {

struct search_lines {
    std::vector<std::string> infos;  // "info depth" lines
    std::vector<std::string> other;  // every other line before bestmove
    std::string best, ponder;
};

search_lines split_search(const std::string& text) {
    search_lines r;
    for (const std::string& l : lines_of(text)) {
        if (starts_with(l, "info depth ")) {
            r.infos.push_back(l);
        } else if (starts_with(l, "bestmove ")) {
            const std::vector<std::string> w = words(l);
            r.best = w.size() > 1 ? w[1] : "";
            r.ponder = w.size() > 3 ? w[3] : "";
            break;
        } else {
            r.other.push_back(l);
        }
    }
    return r;
}

// A field of an info line ("depth", "nodes", "time", ...), or -1.
long long field(const std::string& info, const std::string& name) {
    const std::vector<std::string> w = words(info);
    for (size_t i = 0; i + 1 < w.size(); i++)
        if (w[i] == name) return std::stoll(w[i + 1]);
    return -1;
}

// The moves of an info line's variation.
std::vector<std::string> pv_of(const std::string& info) {
    const size_t at = info.find(" pv ");
    return at == std::string::npos ? std::vector<std::string>{} : words(info.substr(at + 4));
}

// An engine session with Full UCI on.
class Protocol : public EngineSession {
protected:
    void SetUp() override {
        EngineSession::SetUp();
        ASSERT_TRUE(e.send_and_wait("uci", "uciok\n"));
        ASSERT_EQ(e.ask("setoption name Full UCI value true\n"), "");
    }
    // Sends position and go, and returns what the search printed up to bestmove.
    search_lines search(const std::string& position, const std::string& go, int timeout_ms = 60000) {
        e.send("position " + position);
        e.mark();
        e.send("go " + go);
        EXPECT_TRUE(e.wait_line("bestmove", timeout_ms)) << "go " << go << "\n" << e.recent();
        return split_search(e.recent());
    }
};

// Mate in two for white, and none in one.
const char* const mate_in_two = "position fen 7k/8/6K1/8/8/8/8/6Q1 w - - 0 1";

}  // namespace

TEST_F(Protocol, FullUciOptionAnswersAreSilentOrStandard) {
    struct answer_case {
        const char* line;
        const char* said;
    };
    const answer_case cases[] = {
        {"setoption name Ponder value false", ""},
        {"setoption name Ponder value true", ""},
        {"setoption name Hash value 64", ""},
        {"setoption name Threads value 1", ""},
        {"setoption name Move Overhead value 30", ""},
        {"setoption name Clear Hash", ""},
        {"setoption name MultiPV value 1", ""},
        {"setoption name Nonsense value 1", "info string unsupported option: Nonsense value 1\n"},
        {"setoption name Full UCI value maybe", "info string Full UCI takes true or false, not: maybe\n"},
        {"frobnicate", "info string illegal command: frobnicate\n"},
    };
    for (const answer_case& c : cases) EXPECT_EQ(e.ask(std::string(c.line) + "\n"), c.said) << c.line;
}

// The old mode's limits do not reach a standalone go: neither an earlier
// depth nor the clock an earlier go used.
TEST_F(Protocol, FullUciEachGoStandsAlone) {
    // at start-up the carried clock is 0, which stops a go at its first poll
    search_lines r = search("startpos", "depth 7");
    ASSERT_FALSE(r.infos.empty());
    EXPECT_EQ(field(r.infos.back(), "depth"), 7);
    r = search("startpos", "depth 2");
    EXPECT_EQ(field(r.infos.back(), "depth"), 2);
    r = search("startpos", "movetime 1500");
    EXPECT_GT(field(r.infos.back(), "depth"), 2) << "capped by the earlier depth";
    search("startpos moves e2e4", "wtime 100 btime 100");
    r = search("startpos moves e2e4", "depth 6");
    EXPECT_EQ(field(r.infos.back(), "depth"), 6) << "cut short by the earlier clock";
}

// The move time less the overhead, searched whole: not cut short by an old
// clock, not carried past it by pondering or an earlier depth.
TEST_F(Protocol, FullUciMovetimeIsSearchedWhole) {
    ASSERT_EQ(e.ask("setoption name Move Overhead value 50\n"), "");
    const search_lines r = search("startpos", "movetime 600");
    ASSERT_FALSE(r.infos.empty());
    EXPECT_GE(field(r.infos.back(), "time"), 550);
    EXPECT_TRUE(r.other.size() <= 1) << r.other[0];  // at most the progress line of the first poll
}

// The node limit ends the search on exactly that count, and after
// ucinewgame the same position searches the same tree, whatever came before.
TEST_F(Protocol, FullUciNodesAreExactAndRepeatAfterUcinewgame) {
    std::vector<std::string> runs;
    for (const char* before : {"", "startpos moves d2d4", "startpos moves g1f3 g8f6"}) {
        if (*before) search(before, "nodes 30000");
        e.send("ucinewgame");
        const search_lines r = search("startpos moves e2e4 e7e5", "nodes 123457");
        ASSERT_FALSE(r.infos.empty());
        EXPECT_EQ(field(r.infos.back(), "nodes"), 123457);
        std::string seen;
        for (const std::string& l : r.infos) seen += std::regex_replace(l, std::regex(" time \\d+"), "") + "\n";
        runs.push_back(seen + r.best + " " + r.ponder);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

TEST_F(Protocol, FullUciMateStopsOnceProven) {
    e.send(mate_in_two);
    e.mark();
    e.send("go mate 2");
    ASSERT_TRUE(e.wait_line("bestmove", 20000)) << e.recent();
    const search_lines r = split_search(e.recent());
    ASSERT_FALSE(r.infos.empty());
    EXPECT_NE(r.infos.back().find("score mate 2 "), std::string::npos) << r.infos.back();
    EXPECT_LT(field(r.infos.back(), "depth"), 10);
    // with no mate that short it searches on until stopped
    e.send("position startpos");
    e.mark();
    e.send("go mate 1");
    ASSERT_TRUE(e.read_until_contains("info depth 6 ", 30000)) << e.recent();
    EXPECT_EQ(e.recent().find("bestmove"), std::string::npos);
    e.send("stop");
    EXPECT_TRUE(e.wait_line("bestmove"));
}

TEST_F(Protocol, FullUciSearchmovesLimitsTheRoot) {
    struct searchmoves_case {
        const char* moves;
        std::vector<std::string> allowed;  // empty: any move
    };
    const searchmoves_case cases[] = {
        {"a2a3 h2h4", {"a2a3", "h2h4"}},
        {"x9x9 e2e5 g1h3 e1e2", {"g1h3"}},  // the unknown and illegal ones ignored
        {"b1b2 e2e5", {"0000"}},            // none legal: no move, and a word why
    };
    for (const searchmoves_case& c : cases) {
        const search_lines r = search("startpos", std::string("depth 5 searchmoves ") + c.moves);
        ASSERT_FALSE(r.best.empty());
        if (c.allowed[0] == "0000") {
            EXPECT_EQ(r.best, "0000");
            EXPECT_EQ(r.infos.size(), 0u);
            EXPECT_EQ(r.other, (std::vector<std::string>{"info string no legal move among the searchmoves"}));
            continue;
        }
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), r.best), c.allowed.end()) << c.moves;
        for (const std::string& l : r.infos) {
            const std::vector<std::string> line = pv_of(l);
            ASSERT_FALSE(line.empty()) << l;
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), line[0]), c.allowed.end()) << l;
        }
    }
}

TEST_F(Protocol, FullUciIsreadyIsAnsweredWhileTheSearchGoesOn) {
    e.send("position startpos");
    e.mark();
    e.send("go infinite");
    ASSERT_TRUE(e.read_until_contains("info depth 4 ", 20000));
    for (int i = 0; i < 3; i++) {
        e.mark();
        e.send("isready");
        ASSERT_TRUE(e.wait_line("readyok")) << e.recent();
        EXPECT_EQ(e.recent().find("bestmove"), std::string::npos);
    }
    e.mark();
    e.send("stop");
    ASSERT_TRUE(e.wait_line("bestmove"));
    EXPECT_EQ(e.ask(""), "") << "one bestmove, no stray line";
}

// Pondering ignores the move time; ponderhit starts it.
TEST_F(Protocol, FullUciPonderMovetimeStartsAtPonderhit) {
    e.send("position startpos");
    e.mark();
    e.send("go ponder movetime 200");
    long long seen = 0;  // search time of the latest info line read
    ASSERT_TRUE(e.read_until(
        [&](const std::string&) {
            for (const std::string& l : lines_of(e.recent()))
                if (starts_with(l, "info depth ")) seen = field(l, "time");
            return seen >= 500;
        },
        60000))
        << e.recent();
    EXPECT_EQ(e.recent().find("bestmove"), std::string::npos);
    e.send("ponderhit");
    ASSERT_TRUE(e.wait_line("bestmove", 20000));
    const search_lines r = split_search(e.recent());
    EXPECT_GE(field(r.infos.back(), "time"), seen + 180);
}

TEST_F(Protocol, FullUciNoMoveAnswers0000) {
    // mated, stalemated: one line for the position, whatever the go asks for
    struct no_move_case {
        const char* fen;
        const char* line;
    };
    for (const no_move_case& c : {no_move_case{"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "score mate 0"},
                                  no_move_case{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "score cp 0"},
                                  no_move_case{"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "score cp 0"}})
        for (const char* go : {"depth 3", "infinite", "ponder wtime 1000 btime 1000", "wtime 1000 btime 1000"}) {
            // one that waits for stop or ponderhit answers only then, as a search would
            const bool waits = std::string(go).find("infinite") != std::string::npos ||
                               std::string(go).find("ponder") != std::string::npos;
            if (waits) {
                e.send(std::string("position fen ") + c.fen);
                e.mark();
                e.send(std::string("go ") + go);
                ASSERT_TRUE(e.send_and_wait_line("isready", "readyok"));
                EXPECT_EQ(e.recent().find("bestmove"), std::string::npos) << go << ": answered before stop";
                e.send("stop");
                ASSERT_TRUE(e.wait_line("bestmove"));
            }
            const search_lines r = waits ? split_search(e.recent()) : search(std::string("fen ") + c.fen, go);
            EXPECT_EQ(r.best, "0000") << c.fen << " go " << go;
            EXPECT_EQ(r.infos,
                      (std::vector<std::string>{std::string("info depth 0 ") + c.line + " time 0 nodes 0 pv "}))
                << c.fen << " go " << go;
            for (const std::string& l : r.other) EXPECT_EQ(l, "readyok");
        }
    // no game to search, and its searchmoves never tried on the board
    e.send("position fen 8/8/8/8/8/8/4P3/4K3 w - - 0 1");
    ASSERT_TRUE(e.send_and_wait_line("go depth 3 searchmoves e2e4 e1d1", "bestmove 0000 ")) << e.recent();
    EXPECT_NE(e.recent().find("info string Error, position not playable: "), std::string::npos) << e.recent();
}

// A session of what GUIs and scripts send gets only lines a UCI client knows.
TEST_F(Protocol, FullUciOnlyStandardLines) {
    const char* const session[] = {
        "setoption name Hash value 32",
        "ucinewgame",
        "position startpos moves e2e4",
        "go wtime 3000 btime 3000 winc 100 binc 100 movestogo 30",
        "position startpos moves e2e4 e7e5",
        "go depth 4",
        "position startpos moves e2e4 e7e5 g1f3",
        "go nodes 5000",
        "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
        "go movetime 50",
    };
    std::string said;
    for (const char* line : session) {
        e.mark();
        e.send(line);
        if (starts_with(line, "go")) EXPECT_TRUE(e.wait_line("bestmove", 30000)) << line;
        else said += e.ask("");
        said += e.recent();
    }
    static const std::regex standard("^(info (depth|nodes|string) .*|bestmove .*|readyok)$");
    for (const std::string& l : lines_of(said)) EXPECT_TRUE(std::regex_match(l, standard)) << "[" << l << "]";
}

// Every printed line runs as far as the search knows, MultiPV's too: a
// variation cut short by a table cutoff goes on with the table's moves,
// each legal where it stands.
TEST_F(Protocol, FullUciLinesRunOnFromTheTable) {
    ASSERT_EQ(e.ask("setoption name MultiPV value 3\n"), "");
    int lines = 0;
    for (const char* setup : {"startpos", "fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
                              "fen r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14",
                              "fen 8/8/8/3K1P2/2p4p/k2p3P/3Br3/1R6 w - - 0 67"}) {
        const search_lines r = search(setup, "depth 8");
        for (const std::string& l : r.infos) {
            if (field(l, "depth") < 5) continue;
            lines++;
            const std::vector<std::string> line = pv_of(l);
            EXPECT_GE(line.size(), 2u) << setup << ": " << l;
            EXPECT_LE((long long)line.size(), field(l, "depth")) << l;
            std::string moves;
            for (const std::string& m : line) moves += " " + m;
            EXPECT_EQ(e.ask(std::string("position ") + setup + " moves" + moves + "\n"), "") << l;
        }
        EXPECT_FALSE(r.ponder.empty()) << setup;
    }
    EXPECT_GE(lines, 4 * 4 * 3);
}

// However a MultiPV search is stopped (its node counts fall in every part
// of an iteration, its table warm from the searches before), the last line
// 1 printed begins with the move played and the reply to ponder on.
TEST_F(Protocol, FullUciMultiPvLastLinesHoldTheMovePlayed) {
    ASSERT_EQ(e.ask("setoption name MultiPV value 3\n"), "");
    for (const char* setup : {"fen r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14", "startpos"})
        for (int n = 20000; n < 160000; n += 23000) {
            const search_lines r = search(setup, "nodes " + std::to_string(n));
            std::string last;
            for (const std::string& l : r.infos)
                if (field(l, "multipv") == 1) last = l;
            ASSERT_FALSE(last.empty()) << n;
            const std::vector<std::string> line = pv_of(last);
            ASSERT_GE(line.size(), 2u) << last;
            EXPECT_EQ(line[0], r.best) << setup << " nodes " << n << ": " << last;
            EXPECT_EQ(line[1], r.ponder) << setup << " nodes " << n << ": " << last;
        }
}

// Along a game, every best move comes with the reply to ponder on, warm
// table or not.
TEST_F(Protocol, FullUciPonderMoveAlongAGame) {
    std::string moves;
    for (int i = 0; i < 30; i++) {
        const search_lines r = search("startpos moves" + moves, "depth 6");
        ASSERT_FALSE(r.best.empty());
        EXPECT_FALSE(r.ponder.empty()) << "after" << moves << " " << r.best;
        moves += " " + r.best;
    }
}

// Messages that are no protocol come as info string lines; quit during a
// search answers the search first and says nothing more.
TEST_F(Protocol, FullUciMessagesAndQuitDuringASearch) {
    EXPECT_EQ(e.ask("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1\n"),
              "info string FEN error \n");
    EXPECT_EQ(e.ask("setboard 9/8/8/8/8/8/8/8 w - -\n"), "info string FEN error \n");
    e.send("position startpos");
    e.mark();
    e.send("go ponder wtime 60000 btime 60000");
    ASSERT_TRUE(e.read_until_contains("info depth 4 ", 20000)) << e.recent();
    e.send("quit");
    EXPECT_EQ(e.wait_exit(10000), 0);
    const search_lines r = split_search(e.recent());
    EXPECT_FALSE(r.best.empty()) << e.recent();
    for (const std::string& l : r.other) EXPECT_TRUE(starts_with(l, "info ")) << l;
    EXPECT_EQ(e.recent().substr(e.recent().rfind("bestmove")).find('\n') + 1,
              e.recent().size() - e.recent().rfind("bestmove"))
        << "a line after the bestmove";
}

// Clear Hash in either mode: the same search again searches the same tree.
TEST(ProtocolLifecycle, ClearHashRepeatsASearchInEitherMode) {
    for (const bool full : {false, true}) {
        engine_process e;
        ASSERT_TRUE(e.send_and_wait("uci", "uciok\n"));
        if (full) e.send("setoption name Full UCI value true");
        std::vector<long long> counts;
        for (int run = 0; run < 3; run++) {
            if (run == 2) e.send("setoption name Clear Hash");
            e.send("position startpos moves d2d4 d7d5");
            e.mark();
            e.send("go depth 7 wtime 100000000 btime 100000000");
            ASSERT_TRUE(e.wait_line("bestmove", 60000));
            counts.push_back(field(split_search(e.recent()).infos.back(), "nodes"));
        }
        EXPECT_NE(counts[1], counts[0]) << "the table helped the second search";
        EXPECT_EQ(counts[2], counts[0]) << (full ? "Full UCI" : "old mode");
    }
}

// ---- without Full UCI: the word when a go will not be honoured ----

TEST(ProtocolLifecycle, UnhonouredGoSaysSoInOneLine) {
    struct warning_case {
        const char* go;
        const char* said;  // the info string line, or "" for none
    };
    const char* const fix = "; setoption name Full UCI value true honours ";
    const std::string none;
    const warning_case cases[] = {
        {"go depth 2", "info string without wtime or btime this search has 0 ms, what an earlier go left"},
        {"go movetime 1000 wtime 5000 btime 5000", "info string movetime is not honoured"},
        {"go nodes 100 mate 2 wtime 5000 btime 5000", "info string nodes and mate are not honoured"},
        {"go searchmoves e2e4 nodes 9 movetime 5 depth 2 wtime 5000 btime 5000",
         "info string movetime, nodes and searchmoves are not honoured"},
        {"go depth 2 wtime 5000 btime 5000", ""},
        {"go movetime 30",
         "info string movetime is not honoured; without wtime or btime this search has 0 ms, what an earlier go "
         "left"},
    };
    for (const warning_case& c : cases) {
        engine_process e;
        ASSERT_TRUE(e.send_and_wait("uci", "uciok\n"));
        e.send("position startpos");
        ASSERT_TRUE(e.send_and_wait_line(c.go, "bestmove", 30000)) << c.go;
        const search_lines r = split_search(e.recent());
        std::string warning;
        for (const std::string& l : r.other)
            if (starts_with(l, "info string ")) warning = l;
        if (!*c.said) {
            EXPECT_EQ(warning, none) << c.go;
            continue;
        }
        const std::string said = c.said;
        const std::string what = said.find("not honoured") == std::string::npos ? "go without a clock"
                                 : said.find(" are ") != std::string::npos      ? "them"
                                                                                : "it";
        EXPECT_EQ(warning, said + fix + what) << c.go;
    }
}

TEST(ProtocolLifecycle, UnhonouredGoInConsoleModeSaysNothing) {
    engine_process e;
    e.send("position startpos");
    ASSERT_TRUE(e.send_and_wait_line("go movetime 500 depth 1", "bestmove", 30000));
    EXPECT_EQ(e.recent().find("info string"), std::string::npos) << e.recent();
}

// ---- the command line ----

namespace {

// Runs the engine with arguments and no input; stdout and exit status.
engine_run run_with_args(const std::string& args) {
    const char* engine = getenv("VELMOR_ENGINE") ? getenv("VELMOR_ENGINE") : VELMOR_BINARY;
    const char* wrapper = getenv("VELMOR_ENGINE_WRAPPER");
    const std::string command = (wrapper && *wrapper ? std::string(wrapper) + " " : std::string()) + engine + " " +
                                args + " </dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {"", -1};
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST(ProtocolLifecycle, CommandLineVersionHelpAndIgnoredArguments) {
    engine_run r = run_with_args("--version");
    EXPECT_EQ(r.output, "Velmor " VELMOR_VERSION "\n");
    EXPECT_EQ(r.status, 0);
    r = run_with_args("--help");
    EXPECT_NE(r.output.find("velmor bench"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("man velmor"), std::string::npos) << r.output;
    EXPECT_EQ(r.status, 0);
    r = run_with_args("--frobnicate");  // an engine reading commands, as without arguments
    EXPECT_EQ(r.output, banner);
    EXPECT_EQ(r.status, 1);
    // bench takes a depth from 1 to 20 and nothing else
    for (const char* bad :
         {"bench 0", "bench -3", "bench abc", "bench 99", "bench 21", "bench 9 extra", "bench 16 1 13"}) {
        r = run_with_args(bad);
        EXPECT_EQ(r.output, "usage: velmor bench [depth], the depth from 1 to 20 (9 when not given)\n") << bad;
        EXPECT_EQ(r.status, 2) << bad;
    }
}

// What a distributed tester reads: the last line "N nodes M nps", N the same
// every run and a signature of the search (it changes with any change of it).
TEST(ProtocolLifecycle, CommandLineBenchCountsTheSameNodesEveryRun) {
    static const std::regex last("(\\d+) nodes (\\d+) nps");
    std::vector<std::string> counts;
    for (int run = 0; run < 2; run++) {
        const engine_run r = run_with_args("bench 5");
        EXPECT_EQ(r.status, 0);
        const std::vector<std::string> l = lines_of(r.output);
        ASSERT_EQ(l.size(), (size_t)bench_count + 1) << r.output;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l.back(), m, last)) << l.back();
        counts.push_back(m[1]);
    }
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(counts[0], "140996");
}

// ---- the clock of a standalone go ----

struct clock_case {
    int64_t time, inc;
    int movestogo, overhead;
};

// Over a grid of clocks: the soft limit within the hard one, and the hard one
// within what the clock leaves after the overhead: half of it, or three
// quarters on the last move before a control.
TEST(Search, FullUciClockNeverSpendsWhatItMayNotSpare) {
    start_engine();
    reset_engine();
    for (int64_t time :
         std::initializer_list<int64_t>{0, 5, 30, 100, 500, 1000, 10000, 60000, 180000, 3600000, 1000000000000})
        for (int64_t inc : {0, 10, 100, 1000, 2000})
            for (int to_go : {0, 1, 2, 10, 40})
                for (int overhead : {0, 10, 100, 5000}) {
                    move_overhead = overhead;
                    int64_t soft, hard;
                    standard_budget({clock_rule::standard, time, inc, -1, to_go}, soft, hard);
                    const int64_t left = std::max<int64_t>(time - 2 * overhead, 0);  // a huge clock: its cap is less
                    const int64_t cap = to_go == 1 ? left * 3 / 4 : left / 2;
                    EXPECT_LE(hard, cap) << time << "+" << inc << " to go " << to_go << " overhead " << overhead;
                    EXPECT_LE(soft, hard);
                    EXPECT_GE(soft, 0);
                    EXPECT_LT(hard, INT32_MAX / 2) << "past what the 32-bit clock tells apart";
                }
    reset_options();
}

TEST(Search, FullUciClockMovetimeLessTheOverheadAndNoClockAtAll) {
    start_engine();
    reset_engine();
    int64_t soft, hard;
    standard_budget({clock_rule::standard, -1, 0, 1000, 0}, soft, hard);
    EXPECT_EQ(hard, 1000 - move_overhead);
    EXPECT_EQ(soft, hard);
    standard_budget({clock_rule::standard, -1, 0, 5, 0}, soft, hard);
    EXPECT_EQ(hard, 0);
    search_request r;
    allocate_time(r, {clock_rule::standard, -1, 0, -1, 0});
    EXPECT_FALSE(r.timed);
    EXPECT_FALSE(r.soft);
}

// The increment is spent, not left on the clock: a move may take it whole.
TEST(Search, FullUciClockIncrementsAddToTheShare) {
    start_engine();
    reset_engine();
    int64_t soft[2], hard[2];
    for (int with_inc = 0; with_inc < 2; with_inc++)
        standard_budget({clock_rule::standard, 180000, with_inc ? 2000 : 0, -1, 0}, soft[with_inc], hard[with_inc]);
    EXPECT_GT(soft[1], soft[0]);
    EXPECT_GE(hard[1] - hard[0], 2000);
}
