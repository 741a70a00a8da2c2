// Differential perft against Debian's stockfish, when it is installed: random
// positions reached by random legal play, counted to depths 1..3 by both,
// compared per root move.
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/engine_process.h"

using namespace velmor_test;

namespace {

// The fixed games directory is tried first, then the PATH entries in order, and the first
// executable hit wins. An empty result means no binary was found, which the test below turns into
// a skip rather than a failure.
std::string find_stockfish() {
    if (access("/usr/games/stockfish", X_OK) == 0) return "/usr/games/stockfish";
    const char* path = getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry stands for the current directory, so "/bin::/usr/bin" also tries
        // "./stockfish".
        std::string p = (dir.empty() ? "." : dir) + "/stockfish";
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

using split_t = std::map<std::string, int64_t>;

// "go perft" prints one "move: count" line per root move, then
// "Nodes searched: N".
bool stockfish_perft(engine_process& sf, const std::string& command, int depth, split_t& split, int64_t& total) {
    // The search starts at this offset because the output holds earlier replies too. Without it
    // the "Nodes searched" line of depth 1 would be taken as the answer for depth 2.
    const size_t start = sf.output().size();
    sf.send(command);
    sf.send("go perft " + std::to_string(depth));
    const std::string tag = "Nodes searched: ";
    bool done = sf.read_until(
        [&](const std::string& o) {
            size_t at = o.find(tag, start);
            // The newline after the tag must have arrived as well, or a read that stops inside the
            // number would give a total such as 89 for 8902.
            return at != std::string::npos && o.find('\n', at) != std::string::npos;
        },
        20000);
    if (!done) return false;
    std::istringstream in(sf.output().substr(start));
    std::string line;
    split.clear();
    while (std::getline(in, line)) {
        if (line.compare(0, tag.size(), tag) == 0) {
            total = std::stoll(line.substr(tag.size()));
            return true;
        }
        size_t colon = line.find(": ");
        // The colon's index is the length of the move text: 4 for "e2e4", 5 for a promotion such
        // as "e7e8q". Lines with their colon elsewhere are skipped, so stoll sees counts and not
        // other engine chatter.
        if (colon != std::string::npos && colon >= 4 && colon <= 5)
            split[line.substr(0, colon)] = std::stoll(line.substr(colon + 2));
    }
    return false;
}

// Our leaf counts per legal root move from the current position at ply 0.
split_t our_split(int depth) {
    ply = 0;
    ply_info[0].moves_start = 0;
    split_t out;
    for (int m : legal_moves()) {
        make_move(m);
        // At depth 1 this asks for leaves_below(0), which has to be 1 per move to match
        // stockfish's "e2e4: 1".
        out[move_text(m)] = leaves_below(depth - 1);
        unmake_move(m);
    }
    return out;
}

// The first pass finds moves stockfish lacks or counts differently, the second finds moves missing
// on our side. Equal maps give an empty text.
std::string split_diff(const split_t& ours, const split_t& theirs) {
    std::string out;
    for (const auto& [m, n] : ours) {
        auto it = theirs.find(m);
        if (it == theirs.end()) out += "  " + m + ": ours " + std::to_string(n) + ", stockfish has no such move\n";
        else if (it->second != n)
            out += "  " + m + ": ours " + std::to_string(n) + ", stockfish " + std::to_string(it->second) + "\n";
    }
    for (const auto& [m, n] : theirs)
        if (!ours.count(m)) out += "  " + m + ": missing here, stockfish " + std::to_string(n) + "\n";
    return out;
}

using Perft = EngineTest;

}  // namespace

TEST_F(Perft, AgreesWithStockfish) {
    const std::string path = find_stockfish();
    if (path.empty()) GTEST_SKIP() << "stockfish is not installed";
    engine_process sf(path.c_str());
    if (!sf.running() || !sf.send_and_wait("uci", "uciok\n", 10000)) GTEST_SKIP() << "stockfish did not answer";
    ASSERT_TRUE(sf.send_and_wait("isready", "readyok\n", 10000));

    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
        "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3",
    };
    std::mt19937 rng(1234567);
    int compared = 0;
    for (const char* fen : fens) {
        for (int sample = 0; sample < 7; sample++) {
            set_position(fen);
            std::string moves;
            const int length = (int)(rng() % 40);
            for (int i = 0; i < length; i++) {
                // each move from ply 0, as the position command plays them
                ply = 0;
                ply_info[0].moves_start = 0;
                const std::vector<int> legal = legal_moves();
                if (legal.empty()) break;
                int m = legal[rng() % legal.size()];
                moves += std::string(" ") + move_text(m);
                make_move(m);
            }
            ply = 0;
            ply_info[0].material = compute_material();

            const std::string here = position_fen();
            const std::string command = std::string("position fen ") + fen + (moves.empty() ? "" : " moves" + moves);
            for (int depth = 1; depth <= 3; depth++) {
                split_t theirs;
                int64_t their_total = -1;
                ASSERT_TRUE(stockfish_perft(sf, command, depth, theirs, their_total)) << "stockfish: " << command;
                split_t ours = our_split(depth);
                int64_t our_total = 0;
                for (const auto& [m, n] : ours) our_total += n;
                ply = 0;
                EXPECT_EQ(leaves_below(depth), our_total);
                compared++;
                if (our_total != their_total || ours != theirs) {
                    ADD_FAILURE() << here << "\n(" << command << ")\ndepth " << depth << ": " << our_total
                                  << " leaves, stockfish " << their_total << "\n"
                                  << split_diff(ours, theirs);
                    break;
                }
            }
        }
    }
    EXPECT_EQ(compared, 8 * 7 * 3);
    sf.send("quit");
    set_position(start_fen);
}
