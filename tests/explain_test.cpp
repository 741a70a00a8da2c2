// The explained evaluation against evaluate(), over positions of random
// games (from the start, from the bench positions, and games that capture
// all they can down to the endgame), the bench positions and the perft suite:
// the score, the accumulators and the side effects the same; the parts summing
// to their steps, the steps to the accumulators, the blend and the drawn rule
// to the score, the square figures to their parts and the hung pieces to the
// hung values. Then the explain command's text, parsed as docs/explain.md
// describes it, and what it shows in worked positions.
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace velmor_test;

namespace {

constexpr int keep_material = -1;

struct position_case {
    std::string fen;
    int material;  // keep_material: counted from the board
};

// ---- the positions

// Random games of `plies` plies from each start; with capturing, a capture or
// a promotion is taken three times in four when there is one.
std::vector<position_case> random_games(const std::vector<std::string>& starts, int games, int plies, bool capturing,
                                        unsigned seed) {
    std::vector<position_case> out;
    std::mt19937 rng(seed);
    for (const std::string& start : starts)
        for (int g = 0; g < games; g++) {
            std::string fen = start;
            for (int p = 0; p < plies; p++) {
                set_position(fen.c_str());
                out.push_back({fen, keep_material});
                std::vector<int> legal = legal_moves(), taking;
                if (legal.empty()) break;
                for (int m : legal)
                    if (m & (move_capture | promo_mask)) taking.push_back(m);
                if (capturing && !taking.empty() && rng() % 4 != 0) legal = taking;
                make_move(legal[rng() % legal.size()]);
                fen = position_fen();
            }
        }
    return out;
}

std::vector<std::string> bench_fens() { return {std::begin(bench_positions), std::end(bench_positions)}; }

std::vector<std::string> starts_and_bench() {
    std::vector<std::string> s{start_fen};
    for (const std::string& f : bench_fens()) s.push_back(f);
    return s;
}

std::vector<position_case> perft_suite() {
    std::vector<position_case> out;
    std::ifstream in(std::string(VELMOR_TEST_DATA) + "/perft/standard.epd");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back({line.substr(0, line.find(';')), keep_material});
    return out;
}

// The bench positions as they are and at the material figures where the
// phase changes (2730, 2731) and beyond the start's (promotions), with
// positions of hand: drawn material and its neighbours, and extra queens.
std::vector<position_case> bench_and_thresholds() {
    std::vector<position_case> out;
    for (const std::string& f : bench_fens())
        for (int m : {keep_material, endgame_material, endgame_material + 1, 10000}) out.push_back({f, m});
    for (const char* f :
         {"8/8/3k4/8/8/8/3KN3/8 w - - 0 1", "8/8/3kb3/8/8/8/3KN3/8 b - - 0 1", "8/8/3k4/8/8/8/2NKN3/8 w - - 0 1",
          "8/8/3kb3/8/8/8/3KR3/8 w - - 0 1", "8/8/3k4/8/8/3P4/3K4/8 w - - 0 1", "8/8/3k4/8/8/8/3K4/8 w - - 0 1",
          "rnbqkbnr/pppppppp/8/8/8/8/2PPPPPP/QQBQKBNR w Kkq - 0 1"})
        out.push_back({f, keep_material});
    return out;
}

// Boards a game never reaches: pawns on the first and last ranks, castling
// rights without their pieces, a colour of sixteen with eight queens.
std::vector<position_case> odd_boards() {
    std::vector<position_case> out;
    for (const char* f : {"P3k2p/8/8/8/8/8/8/p3K2P w - - 0 1", "pppPk3/8/8/8/8/8/8/PPPpK3 b - - 0 1",
                          "4k3/1P6/8/8/8/8/1p6/4K3 w - - 0 1", "r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1",
                          "QQQQQQQQ/PPPPPPP1/8/8/3k4/8/pppppppp/rnbqKbnr w - - 0 1", "K7/PP6/8/8/8/8/6pp/7k b - - 0 1"})
        for (int m : {keep_material, 3000}) out.push_back({f, m});
    return out;
}

// ---- the check

// The parts the explanation gives by square (docs/explain.md); the others
// have no square figures at all.
bool has_squares(int part) {
    switch (part) {
        case part_bishop_pair:
        case part_open_files:
        case part_attacker_kinds:
        case part_undeveloped:
        case part_shut_in: return false;
        default: return true;
    }
}

// The drawn-material rule from the board: no pawn, no rook or queen, one
// knight or bishop a side at most.
bool drawn_by_the_board() {
    int minors[2] = {0, 0};
    for (int s = 0; s < 128; s++) {
        if (!square_is_ok(s) || board[s] == empty) continue;
        const int kind = board[s] & 7;
        if (kind == PAWN || kind == ROOK || kind == QUEEN) return false;
        if (kind != KING) minors[board[s] >> 3]++;
    }
    return minors[0] <= 1 && minors[1] <= 1;
}

// The explanation of the position set up at ply 0 against evaluate() there.
void check_explanation(const position_case& p) {
    SCOPED_TRACE(p.fen + (p.material == keep_material ? "" : ", material " + std::to_string(p.material)));
    set_position(p.fen.c_str());
    if (p.material != keep_material) ply_info[0].material = p.material;
    const int m = ply_info[0].material;
    const int score = evaluate();
    const int acc[2][2] = {{mg[0], eg[0]}, {mg[1], eg[1]}};
    const int hung[2] = {hung_value(0), hung_value(1)};
    const ply_record counters = ply_info[0];
    uint8_t tables[2][128];
    memcpy(tables[0], attack_ptr[0], 128);
    memcpy(tables[1], attack_ptr[1], 128);

    ASSERT_EQ(evaluate_explained(), score);
    const eval_explanation& x = explanation;
    ASSERT_EQ(x.score, score);
    ASSERT_EQ(memcmp(tables[0], attack_ptr[0], 128), 0) << "white's attack table";
    ASSERT_EQ(memcmp(tables[1], attack_ptr[1], 128), 0) << "black's attack table";
    ASSERT_EQ(memcmp(&counters, &ply_info[0], sizeof counters), 0) << "the ply record";

    for (int c = 0; c < 2; c++) {
        ASSERT_EQ(x.mg[c], acc[c][0]) << "colour " << c;
        ASSERT_EQ(x.eg[c], acc[c][1]) << "colour " << c;
        for (int ph = 0; ph < 2; ph++) {
            int steps = 0;
            for (int s = 0; s < eval_steps; s++) {
                int parts = 0;
                for (int q = first_part[s]; q < first_part[s + 1]; q++) parts += x.part[q][c][ph];
                ASSERT_EQ(parts, x.step[s][c][ph]) << "step " << s << " colour " << c << " phase " << ph;
                steps += x.step[s][c][ph];
            }
            ASSERT_EQ(steps, acc[c][ph]) << "colour " << c << " phase " << ph;
        }
    }
    if (m <= endgame_material) {
        for (int s : {step_king_safety, step_development})
            for (int c = 0; c < 2; c++) ASSERT_TRUE(x.step[s][c][0] == 0 && x.step[s][c][1] == 0) << "step " << s;
        ASSERT_TRUE(x.danger[0] == 0 && x.danger[1] == 0);
    }

    const int mg_diff = acc[0][0] - acc[1][0], eg_diff = acc[0][1] - acc[1][1];
    const int blended = m > endgame_material ? ((m - 2730) * mg_diff + (8460 - m) * eg_diff) / 5730 : eg_diff;
    ASSERT_EQ(x.material, m);
    ASSERT_EQ(x.blended, blended);
    ASSERT_EQ(x.drawn, drawn_by_the_board());
    ASSERT_EQ(score, (x.drawn ? 0 : blended) * (side == 1 ? -1 : 1));

    int by_square[eval_parts + 1][2][2] = {};
    bool seen[eval_parts + 1][2][128] = {};
    ASSERT_LT(x.squares, explained_square_room) << "the room for squares is full";
    for (int i = 0; i < x.squares; i++) {
        const explained_square& q = x.square[i];
        ASSERT_TRUE(square_is_ok(q.square) && q.colour < 2 && q.part <= eval_parts) << "entry " << i;
        ASSERT_FALSE(seen[q.part][q.colour][q.square])
            << "part " << int(q.part) << " twice on " << square_name(q.square);
        seen[q.part][q.colour][q.square] = true;
        ASSERT_TRUE(q.mg != 0 || q.eg != 0) << "entry " << i;
        by_square[q.part][q.colour][0] += q.mg;
        by_square[q.part][q.colour][1] += q.eg;
    }
    for (int q = 0; q < eval_parts; q++)
        for (int c = 0; c < 2; c++)
            for (int ph = 0; ph < 2; ph++)
                ASSERT_EQ(by_square[q][c][ph], has_squares(q) ? x.part[q][c][ph] : 0)
                    << "part " << q << " colour " << c << " phase " << ph;
    for (int c = 0; c < 2; c++) {
        ASSERT_EQ(x.hung[c], hung[c]);
        ASSERT_EQ(by_square[part_hung][c][0], hung[c]);
        ASSERT_EQ(by_square[part_hung][c][1], 0);
    }
}

struct source_case {
    const char* name;
    std::vector<position_case> (*positions)();
};

// clang-format off
const source_case sources[] = {
    {"RandomGamesFromTheStart", [] { return random_games({start_fen}, 16, 60, false, 27001); }},
    {"RandomGamesFromTheBenchPositions", [] { return random_games(bench_fens(), 4, 40, false, 27002); }},
    {"CapturingGamesToTheEndgame", [] { return random_games(starts_and_bench(), 3, 100, true, 27003); }},
    {"PerftSuite", perft_suite},
    {"BenchPositionsAndPhaseThresholds", bench_and_thresholds},
    {"OddBoards", odd_boards},
};
// clang-format on

class ExplainSums : public testing::TestWithParam<source_case> {};

}  // namespace

TEST_P(ExplainSums, PartsStepsBlendAndSquaresAddUp) {
    start_engine();
    const std::vector<position_case> positions = GetParam().positions();
    EXPECT_GE(positions.size(), 10u);
    for (const position_case& p : positions) {
        check_explanation(p);
        if (testing::Test::HasFailure()) return;
    }
}

// Every part is seen at work (not 0) somewhere in the games.
TEST(ExplainSums, EveryPartIsSeenInTheGames) {
    start_engine();
    std::vector<position_case> all = random_games(starts_and_bench(), 3, 100, true, 27003);
    for (const position_case& p : random_games(bench_fens(), 4, 40, false, 27002)) all.push_back(p);
    int nonzero[eval_parts + 1] = {}, drawn = 0, endgames = 0;
    for (const position_case& p : all) {
        set_position(p.fen.c_str());
        evaluate_explained();
        for (int q = 0; q < eval_parts; q++)
            nonzero[q] += explanation.part[q][0][0] || explanation.part[q][0][1] || explanation.part[q][1][0] ||
                          explanation.part[q][1][1];
        nonzero[part_hung] += explanation.hung[0] + explanation.hung[1] != 0;
        drawn += explanation.drawn;
        endgames += explanation.material <= endgame_material;
    }
    for (int q = 0; q <= eval_parts; q++) EXPECT_GT(nonzero[q], 5) << "part " << q;
    EXPECT_GT(drawn, 5);
    EXPECT_GT(endgames, 200);
}

INSTANTIATE_TEST_SUITE_P(Sources, ExplainSums, testing::ValuesIn(sources),
                         [](const testing::TestParamInfo<source_case>& i) { return std::string(i.param.name); });

// ---- the command's text

namespace {

struct text_part {
    std::string name;
    int f[4];
    int squares[4];  // the sums of its square lines, by colour and phase
    int square_lines;
};
struct text_step {
    std::string name;
    int f[4];
    std::vector<text_part> parts;
};
struct explain_text {
    std::vector<text_step> steps;
    int total[4], danger[2], material, hung[2], hung_squares[2], score, score_white;
    std::string blend;
    bool drawn;
};

// The last n words of a line as integers, the words before them as a name.
bool split_figures(const std::string& line, int n, std::string& name, int* f) {
    std::vector<std::string> w = words(line);
    if ((int)w.size() <= n) return false;
    for (int i = 0; i < n; i++) f[i] = std::stoi(w[w.size() - n + i]);
    name.clear();
    for (size_t i = 0; i + n < w.size(); i++) name += (i ? " " : "") + w[i];
    return true;
}

// Reads the text as docs/explain.md describes it: steps, their parts indented
// by two spaces, square lines by four, and the summary lines after `total`.
explain_text parse_explain(const std::string& text) {
    explain_text t{};
    bool summary = false;
    for (const std::string& line : lines_of(text)) {
        std::string name;
        int f[4];
        if (starts_with(line, "    square ")) {
            std::vector<std::string> w = words(line);
            const int c = w.at(3) == "w" ? 0 : 1;
            EXPECT_TRUE(w[3] == "w" || w[3] == "b") << line;
            if (w.at(1) == "hung") {
                EXPECT_EQ(w.size(), 5u) << line;
                t.hung_squares[c] += std::stoi(w.at(4));
                continue;
            }
            EXPECT_EQ(w.size(), 6u) << line;
            text_part& part = t.steps.back().parts.back();
            EXPECT_EQ(w[1], part.name) << line;
            part.squares[2 * c] += std::stoi(w.at(4));
            part.squares[2 * c + 1] += std::stoi(w.at(5));
            part.square_lines++;
        } else if (starts_with(line, "  ")) {
            EXPECT_TRUE(split_figures(line, 4, name, f)) << line;
            t.steps.back().parts.push_back({name, {f[0], f[1], f[2], f[3]}, {}, 0});
        } else if (starts_with(line, "total ")) {
            summary = split_figures(line, 4, name, t.total);
        } else if (!summary) {
            EXPECT_TRUE(split_figures(line, 4, name, f)) << line;
            t.steps.push_back({name, {f[0], f[1], f[2], f[3]}, {}});
        } else if (starts_with(line, "king danger ")) {
            split_figures(line, 2, name, t.danger);
        } else if (starts_with(line, "material figure ")) {
            split_figures(line, 1, name, &t.material);
        } else if (starts_with(line, "blend ")) {
            t.blend = line;
        } else if (starts_with(line, "drawn material ")) {
            t.drawn = line == "drawn material yes";
        } else if (starts_with(line, "hung ")) {
            split_figures(line, 2, name, t.hung);
        } else if (starts_with(line, "score white ")) {
            split_figures(line, 1, name, &t.score_white);
        } else if (starts_with(line, "score ")) {
            split_figures(line, 1, name, &t.score);
        } else {
            ADD_FAILURE() << "a line of no kind: " << line;
        }
    }
    return t;
}

// The arithmetic the text shows, from the text alone.
void check_text(const explain_text& t) {
    const char* const step_words[] = {"pawns", "pieces", "king safety", "development"};
    ASSERT_EQ(t.steps.size(), 4u);
    int total[4] = {};
    for (size_t s = 0; s < 4; s++) {
        ASSERT_EQ(t.steps[s].name, step_words[s]);
        int sum[4] = {};
        for (const text_part& p : t.steps[s].parts)
            for (int i = 0; i < 4; i++) {
                sum[i] += p.f[i];
                if (p.square_lines) {
                    ASSERT_EQ(p.squares[i], p.f[i]) << p.name;
                }
            }
        for (int i = 0; i < 4; i++) {
            ASSERT_EQ(sum[i], t.steps[s].f[i]) << step_words[s];
            total[i] += t.steps[s].f[i];
        }
    }
    for (int i = 0; i < 4; i++) ASSERT_EQ(total[i], t.total[i]);
    const int mg_diff = t.total[0] - t.total[2], eg_diff = t.total[1] - t.total[3], m = t.material;
    std::ostringstream blend;
    int white;
    if (m > 2730) {
        white = ((m - 2730) * mg_diff + (8460 - m) * eg_diff) / 5730;
        blend << "blend (mg " << mg_diff << " x " << m - 2730 << " + eg " << eg_diff << " x " << 8460 - m
              << ") / 5730 = " << white;
    } else {
        white = eg_diff;
        blend << "blend eg " << eg_diff << " = " << white;
    }
    ASSERT_EQ(t.blend, blend.str());
    ASSERT_EQ(t.score_white, t.drawn ? 0 : white);
    ASSERT_EQ(t.score, side == 1 ? -t.score_white : t.score_white);
    for (int c = 0; c < 2; c++) ASSERT_EQ(t.hung_squares[c], t.hung[c]);
}

}  // namespace

class ExplainCommand : public EngineTest {};

// explain squares, read back from its text, in positions of random games:
// the figures add up as the text says, and agree with evaluate() and hung.
TEST_F(ExplainCommand, TextAddsUpAndAgreesWithEvaluate) {
    for (const position_case& p : random_games(starts_and_bench(), 1, 30, true, 27004)) {
        SCOPED_TRACE(p.fen);
        set_position(p.fen.c_str());
        const int score = evaluate(), hung[2] = {hung_value(0), hung_value(1)};
        const explain_text t = parse_explain(run_command("explain squares"));
        check_text(t);
        if (HasFailure()) return;
        ASSERT_EQ(t.score, score);
        ASSERT_EQ(t.hung[0], hung[0]);
        ASSERT_EQ(t.hung[1], hung[1]);
        ASSERT_EQ(t.total[0], mg[0]);
        ASSERT_EQ(t.total[3], eg[1]);
        // without squares, the same lines less the square lines
        std::string without;
        for (const std::string& l : lines_of(run_command("explain squares")))
            if (!starts_with(l, "    square ")) without += l + "\n";
        ASSERT_EQ(run_command("explain"), without);
    }
}

TEST_F(ExplainCommand, StartPositionInFull) {
    set_position(start_fen);
    EXPECT_EQ(run_command("explain"),
              "pawns 684 736 684 736\n"
              "  material 720 800 720 800\n"
              "  piece-square -36 -64 -36 -64\n"
              "  doubled 0 0 0 0\n"
              "  unsupported 0 0 0 0\n"
              "  passed 0 0 0 0\n"
              "pieces 13329 13324 13329 13324\n"
              "  king-value 10000 10000 10000 10000\n"
              "  material 3430 3430 3430 3430\n"
              "  piece-square -41 -46 -41 -46\n"
              "  mobility -60 -60 -60 -60\n"
              "  outposts 0 0 0 0\n"
              "  rook-files 0 0 0 0\n"
              "  seventh-rank 0 0 0 0\n"
              "  bishop-pair 0 0 0 0\n"
              "king safety 54 0 54 0\n"
              "  shelter 54 0 54 0\n"
              "  king-square 0 0 0 0\n"
              "  king-attack 0 0 0 0\n"
              "  open-files 0 0 0 0\n"
              "  attacker-kinds 0 0 0 0\n"
              "development -100 0 -100 0\n"
              "  undeveloped -100 0 -100 0\n"
              "  centre-pawns 0 0 0 0\n"
              "  rooks-shut-in 0 0 0 0\n"
              "total 13967 14060 13967 14060\n"
              "king danger 0 0\n"
              "material figure 8460\n"
              "blend (mg 0 x 5730 + eg 0 x 0) / 5730 = 0\n"
              "drawn material no\n"
              "hung 0 0\n"
              "score 0\n"
              "score white 0\n");
}

// Lines explain squares shows in worked positions, each a whole line.
TEST_F(ExplainCommand, WorkedPositionsShowTheirFigures) {
    struct row {
        const char* what;
        const char* fen;
        std::vector<const char*> lines;
    };
    const row rows[] = {
        {"1. e4: the pawn's square, the bishop's mobility, the centre, the shelter lost on e2",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         {"    square piece-square e4 w 15 0", "    square mobility f1 w 15 15", "    square mobility c8 b -15 -15",
          "  centre-pawns 10 0 0 0", "    square centre-pawns d5 w 5 0", "    square centre-pawns f5 w 5 0",
          "  shelter 36 0 54 0", "    square shelter d2 w 18 0", "score -47", "score white 47"}},
        {"pawns b4 and c5: b4 unsupported and passed, c5 passed with b4's support",
         "8/5k2/8/2P5/1P6/8/5K2/8 w - - 0 1",
         {"  unsupported -7 -14 0 0", "    square unsupported b4 w -7 -14", "  passed 62 125 0 0",
          "    square passed c5 w 52 105", "    square passed b4 w 10 20", "blend eg 315 = 315", "score 315"}},
        {"a queen on h4 bears on f2 and h2: danger 4",
         "2k5/r7/8/8/7q/8/5PPP/RN4K1 w - - 0 1",
         {"  king-attack -16 0 0 0", "    square king-attack f2 w -8 0", "    square king-attack h2 w -8 0",
          "  shelter 54 0 0 0"}},
        {"and a rook on e2 as well: danger 7",
         "2k5/r7/8/8/7q/8/4rPPP/RN4K1 w - - 0 1",
         {"  king-attack -35 0 0 0", "    square king-attack f2 w -21 0", "    square king-attack h2 w -14 0",
          "  attacker-kinds -14 0 0 0"}},
        {"knights and bishops at home, no castling; the king on g1 shuts in the h1 rook",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BKR w kq - 0 1",
         {"  undeveloped -41 0 -100 0", "  rooks-shut-in -60 0 0 0"}},
        {"doubled e-pawns, a rook on the open a-file",
         "4k3/8/8/8/8/4P3/4P3/R3K3 w - - 0 1",
         {"  doubled -8 -14 0 0", "    square doubled e2 w -4 -7", "    square doubled e3 w -4 -7",
          "    square rook-files a1 w 15 15"}},
        {"a rook on the seventh with the king on the eighth; a knight outpost",
         "4k3/R7/8/4N3/3P4/8/8/4K3 w - - 0 1",
         {"    square seventh-rank a7 w 0 30", "    square outposts e5 w 18 18"}},
        {"a knight attacked by a pawn and not defended",
         "4k3/8/8/2p5/3N4/8/8/4K3 w - - 0 1",
         {"hung 300 0", "    square hung d4 w 300"}},
        {"king and knight against king and bishop",
         "8/8/3kb3/8/8/8/3KN3/8 w - - 0 1",
         {"drawn material yes", "score 0", "score white 0"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        set_position(r.fen);
        const std::vector<std::string> shown = lines_of(run_command("explain squares"));
        for (const char* line : r.lines)
            EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << "no line: " << line;
    }
}

TEST_F(ExplainCommand, FullUciLinesAreInfoStrings) {
    set_position(bench_positions[2]);
    const std::string plain = run_command("explain squares");
    run_command("setoption name Full UCI value true");
    std::string unprefixed;
    for (const std::string& l : lines_of(run_command("explain squares"))) {
        ASSERT_TRUE(starts_with(l, "info string ")) << l;
        unprefixed += l.substr(12) + "\n";
    }
    EXPECT_EQ(unprefixed, plain);
}

// Forms and refusals, and what explaining leaves: the undo list, the
// record's material figure (setboard does not count it; explain counts its
// own and puts it back), the position.
TEST_F(ExplainCommand, FormsRefusalsAndWhatItLeaves) {
    EXPECT_EQ(run_command("explain foo"), "explain: no such form: foo (explain, or explain squares)\n");
    EXPECT_EQ(run_command("explain squares foo"), "explain: no such form: squares foo (explain, or explain squares)\n");
    EXPECT_NE(run_command("explain  SQUARES ").find("    square "), std::string::npos);
    EXPECT_EQ(run_command("explain "), run_command("explain"));

    run_command("setboard 4k3/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(run_command("explain"), "Error, position not playable: needs exactly one king of each colour\n");

    run_command("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    const int kept = ply_info[ply].material;
    EXPECT_NE(find_line(run_command("explain"), "material figure 100"), "");
    EXPECT_EQ(ply_info[ply].material, kept);
    run_command("move e2e4");
    const std::string board_before = run_command("board");
    run_command("explain squares");
    EXPECT_EQ(run_command("board"), board_before);
    EXPECT_NE(find_line(run_command("undo"), "unmaking move: "), "") << "undo still has its move";
}
