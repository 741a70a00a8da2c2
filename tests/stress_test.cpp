// The real binary driven as a GUI drives it, for many searches in a row:
// random positions and game continuations, every go form the engine reads,
// stop and ponderhit at random moments (also in the same write as the go),
// Hash changes and ucinewgame between searches, isready after each. Full UCI
// is switched on and off between searches, and with it on come the go forms
// of a standard engine (movetime, nodes, mate, searchmoves, increments) and
// isready during the search; MultiPV and strength levels change too. Every
// go must get exactly one bestmove, legal in the position sent (and among
// the searchmoves, when any of them is legal; with Full UCI, 0000 when none
// is), with a ponder move legal
// after it; one readyok per isready, and the engine must neither die nor
// hang.
//
// Each shard runs VELMOR_STRESS_SEARCHES / shards searches (a few hundred in
// all by default; `make stress` asks for thousands). VELMOR_STRESS_SEED fixes
// the base seed; a failure prints the seed, the search and what was sent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/engine_process.h"

using namespace velmor_test;

namespace {

constexpr int shards = 4;
constexpr int default_searches = 400;
// Long enough for the slowest legal search here (a 2.4 s allocation at
// movestogo 1) under the sanitizers on a busy machine.
constexpr int search_deadline_ms = 30000;

// ---- the referee: the perft-checked generator of the core, in-process
// (make stress has chess.js check every search again: VELMOR_STRESS_RECORD)

// Sets up fen and makes the moves as the position command does (every move
// from record 0). False when a move is not among the generated ones.
bool referee_setup(const std::string& fen, const std::vector<std::string>& moves) {
    set_position(fen.c_str());
    for (const std::string& text : moves) {
        ply = 0;
        ply_info[0].moves_start = 0;
        int m = parse_move(text.c_str());
        if (!m) return false;
        make_move(m);
    }
    return true;
}

// The texts of the legal moves after fen and moves.
std::vector<std::string> referee_legal(const std::string& fen, const std::vector<std::string>& moves) {
    std::vector<std::string> legal;
    if (!referee_setup(fen, moves)) return legal;
    ply = 0;
    ply_info[0].moves_start = 0;
    generate_moves();
    const int end = ply_info[1].moves_start;
    for (int i = 0; i < end; i++) {
        const int m = move_list[i].move;
        make_move(m);
        if (!in_check(xside)) legal.push_back(move_text(m));
        unmake_move(m);
    }
    return legal;
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    for (const std::string& x : list)
        if (x == s) return true;
    return false;
}

// ---- the positions

const char* const start_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 4",
    "8/P7/8/8/8/8/6pk/K7 w - - 0 1",
    "4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1",
    "8/8/4k3/8/2p5/8/B2P4/4K3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",  // mate in one
    "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",         // mated
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",         // stalemated
};

struct game_state {
    std::string fen;
    bool startpos = false;
    std::vector<std::string> moves;
};

std::string position_line(const game_state& g) {
    std::string line = g.startpos ? "position startpos" : "position fen " + g.fen;
    if (!g.moves.empty()) {
        line += " moves";
        for (const std::string& m : g.moves) line += " " + m;
    }
    return line;
}

// ---- one search: the go line and what is sent after it, and when

struct timed_line {
    int at_ms;
    std::string line;
};

struct search_plan {
    std::string go;
    std::vector<timed_line> after;  // in time order; at 0: in the same write as the go
    std::vector<std::string> searchmoves;
};

class stress_run {
public:
    explicit stress_run(uint64_t seed) : seed_(seed), rng_(seed) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    int delay() { return chance(20) ? 0 : pick(0, 200); }

    std::string clock() {
        int w, b;
        if (chance(5)) {
            // the extremes, only ever with a stop to end them
            const int extremes[] = {0, -1, -100000, 2147483647, 100000000};
            w = extremes[pick(0, 4)];
            b = extremes[pick(0, 4)];
        } else {
            w = pick(0, 3000);
            b = pick(0, 3000);
        }
        std::string t = " wtime " + std::to_string(w) + " btime " + std::to_string(b);
        if (chance(30)) t += " winc " + std::to_string(pick(0, 50)) + " binc " + std::to_string(pick(0, 50));
        huge_clock_ = w > 3000 || b > 3000;
        return t;
    }

    // A standalone go (Full UCI): every limit is its own; isready may come
    // while it runs.
    search_plan full_uci_plan(const std::vector<std::string>& legal) {
        search_plan p;
        bool must_stop = false;
        switch (pick(0, 9)) {
            // a fixed depth is no time limit: in a mating attack depth 4 may take seconds
            case 0:
                p.go = "go depth " + std::to_string(pick(1, 6));
                must_stop = true;
                break;
            case 1: p.go = "go movetime " + std::to_string(pick(0, 300)); break;
            case 2: p.go = "go nodes " + std::to_string(pick(1, 200000)); break;
            case 3:
                p.go = "go mate " + std::to_string(pick(1, 3));
                must_stop = true;  // no mate that short: it searches on
                break;
            case 4: p.go = "go" + clock() + (chance(50) ? " movestogo " + std::to_string(pick(1, 40)) : ""); break;
            case 5:
                p.go = "go infinite";
                must_stop = true;
                break;
            case 6: p.go = "go ponder movetime " + std::to_string(pick(0, 300)); break;
            case 7: p.go = "go ponder" + clock(); break;
            case 8:
                p.go = "go";
                must_stop = true;
                break;
            case 9: {
                p.go = "go depth " + std::to_string(pick(1, 5)) + " searchmoves";
                must_stop = true;
                for (int n = pick(1, 4); n > 0; n--) {
                    std::string m = !legal.empty() && chance(80) ? legal[(size_t)pick(0, (int)legal.size() - 1)]
                                    : chance(50)                 ? "e2e5"
                                                                 : "x9y9";
                    p.go += " " + m;
                    p.searchmoves.push_back(m);
                }
                break;
            }
        }
        if (huge_clock_) must_stop = true;
        const bool ponder = p.go.find("ponder") != std::string::npos;
        int at = delay();
        if (chance(30)) {
            p.after.push_back({at, "isready"});
            at += delay();
        }
        if (ponder) {
            p.after.push_back({at, chance(70) ? "ponderhit" : "stop"});
            if (huge_clock_ || p.after.back().line == "ponderhit") {
                if (huge_clock_ || chance(30)) p.after.push_back({at + delay(), "stop"});
            }
        } else if (must_stop || chance(30)) {
            p.after.push_back({at, "stop"});
        }
        return p;
    }

    search_plan plan() {
        search_plan p;
        huge_clock_ = false;
        bool must_stop = true;  // an infinite or ponder search, or a clock it may have inherited
        switch (pick(0, 8)) {
            case 0: p.go = "go depth " + std::to_string(pick(1, 7)); break;
            case 1: p.go = "go"; break;
            case 2:
                p.go = "go" + clock();
                must_stop = huge_clock_;
                break;
            case 3:
                p.go = "go depth " + std::to_string(pick(1, 9)) + clock();
                must_stop = huge_clock_;
                break;
            case 4:
                p.go = "go movestogo " + std::to_string(pick(1, 40)) + clock();
                must_stop = huge_clock_;
                break;
            case 5: p.go = chance(50) ? "go infinite" : "go infinite depth " + std::to_string(pick(1, 6)); break;
            case 6: p.go = "go ponder" + clock(); break;
            case 7: p.go = "go ponder" + clock() + " movestogo " + std::to_string(pick(1, 40)); break;
            case 8: p.go = "go ponder infinite"; break;
        }
        const bool ponder = p.go.find("ponder") != std::string::npos;
        const bool infinite = p.go.find("infinite") != std::string::npos;
        int at = delay();
        if (ponder && !infinite) {
            // the GUI's guess came true (a timed search now), or it did not
            switch (pick(0, 2)) {
                case 0:
                    p.after.push_back({at, "ponderhit"});
                    // a ponderhit on an extreme clock is a search of days: end it
                    if (huge_clock_) p.after.push_back({at + delay(), "stop"});
                    break;
                case 1: p.after.push_back({at, "stop"}); break;
                case 2:
                    p.after.push_back({at, "ponderhit"});
                    p.after.push_back({at + delay(), "stop"});
                    break;
            }
        } else {
            if (chance(10)) {  // noise a search must ignore
                p.after.push_back({at, "ponderhit"});
                at += delay();
            }
            if (must_stop || chance(50)) p.after.push_back({at, "stop"});
        }
        return p;
    }

    game_state new_game() {
        game_state g;
        const int n = (int)(sizeof start_fens / sizeof *start_fens);
        const int i = pick(0, n - 1);
        g.fen = start_fens[i];
        g.startpos = i == 0 && chance(50);
        const int plies = chance(20) ? 0 : pick(1, 40);
        for (int k = 0; k < plies; k++) {
            std::vector<std::string> legal = referee_legal(g.fen, g.moves);
            if (legal.empty()) break;
            g.moves.push_back(legal[(size_t)pick(0, (int)legal.size() - 1)]);
        }
        return g;
    }

    uint64_t seed() const { return seed_; }

private:
    uint64_t seed_;
    std::mt19937_64 rng_;
    bool huge_clock_ = false;
};

// The lines of text from offset on.
std::vector<std::string> lines_from(const std::string& text, size_t from) { return lines_of(text.substr(from)); }

// Whether a whole line (its line end read) beginning with start follows offset
// from: the engine writes the bestmove line in two pieces.
bool has_line_from(const std::string& text, size_t from, const std::string& start) {
    for (size_t i = from; i < text.size();) {
        const size_t end = text.find('\n', i);
        if (end == std::string::npos) return false;
        if (text.compare(i, start.size(), start) == 0) return true;
        i = end + 1;
    }
    return false;
}

uint64_t base_seed() {
    if (const char* s = getenv("VELMOR_STRESS_SEED")) return strtoull(s, nullptr, 10);
    return (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
}

// With VELMOR_STRESS_RECORD=PREFIX each shard writes PREFIX-SHARD.jsonl, a
// line a search, for the second referee (tests/stress/referee.js).
class search_record {
public:
    explicit search_record(int shard) {
        if (const char* prefix = getenv("VELMOR_STRESS_RECORD"))
            file_ = fopen((std::string(prefix) + "-" + std::to_string(shard) + ".jsonl").c_str(), "w");
    }
    ~search_record() {
        if (file_) fclose(file_);
    }
    bool broken() const { return getenv("VELMOR_STRESS_RECORD") && !file_; }
    void add(const game_state& g, const std::string& best, const std::string& ponder) {
        if (!file_) return;
        std::string moves;
        for (const std::string& m : g.moves) moves += (moves.empty() ? "\"" : ",\"") + m + "\"";
        fprintf(file_, "{\"fen\":\"%s\",\"moves\":[%s],\"best\":\"%s\",\"ponder\":\"%s\"}\n", g.fen.c_str(),
                moves.c_str(), best.c_str(), ponder.c_str());
    }

private:
    FILE* file_ = nullptr;
};

int searches_per_shard() {
    int total = default_searches;
    if (const char* s = getenv("VELMOR_STRESS_SEARCHES")) total = atoi(s);
    return total > shards ? total / shards : 1;
}

class Stress : public testing::TestWithParam<int> {};

TEST_P(Stress, EveryGoGetsOneLegalBestmoveAndReadyokFollows) {
    const uint64_t seed = base_seed() + (uint64_t)GetParam();
    stress_run run(seed);
    search_record record(GetParam());
    ASSERT_FALSE(record.broken()) << "cannot write the record of VELMOR_STRESS_RECORD";
    engine_process e;
    ASSERT_TRUE(e.running());
    ASSERT_TRUE(e.send_and_wait_line("uci", "uciok")) << e.output();
    ASSERT_EQ(e.ask(""), "");

    static const std::regex best_re("bestmove ([a-h][1-8][a-h][1-8][nbrq]?) (?:ponder ([a-h][1-8][a-h][1-8][nbrq]?))?");
    const int searches = searches_per_shard();
    game_state game = run.new_game();
    bool full_uci = false;
    std::string sent;  // what this search sent, for the failure message
    auto context = [&](int i) {
        return "seed " + std::to_string(run.seed()) + " (VELMOR_STRESS_SEED=" + std::to_string(seed - GetParam()) +
               "), search " + std::to_string(i) + ", sent:\n" + sent;
    };

    for (int i = 0; i < searches; i++) {
        sent.clear();
        // between searches, as a GUI may
        if (run.chance(10)) {
            const int values[] = {1, 4, 8, 16, 32, 64};
            const int v = values[run.pick(0, 5)];
            sent += "setoption name Hash value " + std::to_string(v) + "\n";
            ASSERT_EQ(e.ask("setoption name Hash value " + std::to_string(v) + "\n"),
                      full_uci ? "" : "setting hash size to " + std::to_string(v == 1 ? 16 : v) + "\n")
                << context(i);
        }
        if (run.chance(15)) {
            sent += "ucinewgame\n";
            ASSERT_EQ(e.ask("ucinewgame\n"), "") << context(i);
        }
        if (run.chance(4)) {
            full_uci = !full_uci;
            const std::string line = std::string("setoption name Full UCI value ") + (full_uci ? "true" : "false");
            sent += line + "\n";
            ASSERT_EQ(e.ask(line + "\n"), "") << context(i);
        }
        if (run.chance(4)) {
            const std::string line = run.chance(50) ? "setoption name MultiPV value " + std::to_string(run.pick(1, 4))
                                     : run.chance(50)
                                         ? "setoption name UCI_LimitStrength value " +
                                               std::string(run.chance(50) ? "true" : "false")
                                         : "setoption name UCI_Elo value " + std::to_string(run.pick(700, 2100));
            sent += line + "\n";
            ASSERT_EQ(e.ask(line + "\n"), "") << context(i);
        }
        const std::string pos = position_line(game);
        sent += pos + "\n";
        ASSERT_EQ(e.ask(pos + "\n"), "") << context(i);

        // the search
        const std::vector<std::string> legal = referee_legal(game.fen, game.moves);
        const search_plan plan = full_uci ? run.full_uci_plan(legal) : run.plan();
        int readyok_due = 0;
        for (const timed_line& t : plan.after) readyok_due += t.line == "isready";
        const size_t from = e.output().size();
        std::string first = plan.go + "\n";
        size_t next = 0;
        while (next < plan.after.size() && plan.after[next].at_ms == 0) first += plan.after[next++].line + "\n";
        sent += first;
        const auto start = std::chrono::steady_clock::now();
        e.write_raw(first);
        auto bestmove_seen = [&](const std::string& o) { return has_line_from(o, from, "bestmove"); };
        for (; next < plan.after.size(); next++) {
            const auto at = start + std::chrono::milliseconds(plan.after[next].at_ms);
            const int wait = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                                 at - std::chrono::steady_clock::now())
                                 .count();
            if (wait > 0) e.read_until(bestmove_seen, wait);
            // sent even after the bestmove: a GUI's stop may cross it
            e.send(plan.after[next].line);
            sent += "(" + std::to_string(plan.after[next].at_ms) + " ms) " + plan.after[next].line + "\n";
        }
        auto readyoks = [&](const std::string& o) {  // whole lines only: a line may arrive in pieces
            int n = 0;
            for (size_t at = from; (at = o.find("readyok\n", at)) != std::string::npos; at += 8)
                n += at == from || o[at - 1] == '\n';
            return n;
        };
        ASSERT_TRUE(e.read_until([&](const std::string& o) { return bestmove_seen(o) && readyoks(o) >= readyok_due; },
                                 search_deadline_ms))
            << "no bestmove or readyok (engine " << (e.wait_exit(100) >= 0 ? "died" : "hangs") << "); " << context(i)
            << "output:\n"
            << e.output().substr(from);

        // exactly one bestmove, the last line of the search but for readyok
        // answers, and nothing unexpected before it
        std::string best_line;
        for (const std::string& l : lines_from(e.output(), from)) {
            if (l == "readyok" && readyok_due) continue;
            ASSERT_TRUE(best_line.empty()) << "a line after the bestmove: " << l << "\n" << context(i);
            if (l.rfind("bestmove", 0) == 0) {
                best_line = l;
                continue;
            }
            const bool standard = l.rfind("info ", 0) == 0;
            ASSERT_TRUE(standard || (!full_uci && l.rfind("got ", 0) == 0)) << "unexpected line: " << l << "\n"
                                                                            << context(i);
        }
        ASSERT_EQ(readyoks(e.output()), readyok_due) << "one readyok per isready\n" << context(i);
        ASSERT_EQ(e.ask(""), "") << "after " << best_line << "\n" << context(i);

        std::vector<std::string> kept;
        for (const std::string& sm : plan.searchmoves)
            if (contains(legal, sm)) kept.push_back(sm);
        // a standard client that names no legal move among its searchmoves is told there is none
        const bool none_searched = full_uci && !plan.searchmoves.empty() && kept.empty();
        if (legal.empty() || none_searched) {
            EXPECT_EQ(best_line, full_uci ? "bestmove 0000 " : "bestmove a1a1 ") << context(i);
            if (legal.empty()) record.add(game, "a1a1", "");
        } else {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(best_line, m, best_re)) << best_line << "\n" << context(i);
            const std::string best = m[1], reply = m[2];
            record.add(game, best, reply);
            ASSERT_TRUE(contains(legal, best)) << best_line << " is illegal\n" << context(i);
            if (!kept.empty()) {
                EXPECT_TRUE(contains(kept, best)) << best_line << ": not among the searchmoves\n" << context(i);
            }
            std::vector<std::string> after = game.moves;
            after.push_back(best);
            if (!reply.empty()) {
                ASSERT_TRUE(contains(referee_legal(game.fen, after), reply))
                    << best_line << ": the ponder move is illegal\n"
                    << context(i);
            }

            // the next position: the game goes on as the GUI saw it, or a new one
            if (run.chance(60) && game.moves.size() < 200) {
                game.moves.push_back(best);
                if (!reply.empty() && run.chance(50)) game.moves.push_back(reply);
                continue;
            }
        }
        game = run.new_game();
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, Stress, testing::Range(0, shards));

}  // namespace
