// The word-wise forms of the piece term (mobility from the rays' reach), the
// king term (the ring packed into one word) and the development term (the
// minors at home, the centre pawns' multiply) against their rules written out
// square by square, over positions of seeded random games and random boards
// (kings on every square, pieces on the first ranks and the edges).
#include <random>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace velmor_test;

namespace {

// The squares a rule names, counted from colour c's side: file f (0 = a) of
// its relative rank rr (0 = its first rank).
int square_of(int c, int f, int rr) { return 16 * (c == 0 ? rr : 7 - rr) + f; }

bool holds(int s, int code) { return square_is_ok(s) && board[s] == code; }

// ---- the piece term, as eval_pieces adds it to one colour

struct piece_terms {
    int mg, eg, knights, bishops, rooks, queens, pieces;
};

// Empty squares along each ray of dirs from s, up to the first piece.
int reach(int s, const int* dirs) {
    int n = 0;
    for (const int* d = dirs; *d; d++)
        for (int t = s + *d; square_is_ok(t) && board[t] == empty; t += *d) n++;
    return n;
}

int pawns_on_file(int c, int f) {
    int n = 0;
    for (int rr = 0; rr < 8; rr++) n += holds(square_of(0, f, rr), piece_of(PAWN, c));
    return n;
}

piece_terms pieces_by_the_rules(int c) {
    piece_terms t{};
    const int e = c ^ 1, behind = c == 0 ? -16 : 16;
    int both = 0, eg_only = 0;
    for (int s = 0; s < 128; s++) {
        if (!square_is_ok(s) || board[s] == empty || (board[s] >> 3) != c) continue;
        const int rr = c == 0 ? s >> 4 : 7 - (s >> 4);
        switch (board[s] & 7) {
            case KNIGHT: {
                t.knights++;
                both += 330 + knight_pst[c][s];
                const bool guarded = holds(s + behind - 1, piece_of(PAWN, c)) ||
                                     holds(s + behind + 1, piece_of(PAWN, c));
                if (guarded) both += knight_outpost[c][s];
                break;
            }
            case BISHOP:
                t.bishops++;
                both += 330 + bishop_pst[c][s] + bishop_mob[reach(s, bishop_dirs)];
                break;
            case ROOK: {
                t.rooks++;
                both += 530 + rook_pst[c][s] + rook_mob[reach(s, rook_dirs)];
                if (pawns_on_file(c, s & 15) == 0) both += pawns_on_file(e, s & 15) == 0 ? 15 : 5;
                const int k = king_square(e), king_rr = c == 0 ? k >> 4 : 7 - (k >> 4);
                if (rr == 6) eg_only += king_rr == 7 ? 30 : 10;
                break;
            }
            case QUEEN:
                t.queens++;
                both += 1050 + queen_pst[c][s];
                break;
            default: break;
        }
    }
    if (t.bishops >= 2) {
        int pawns = 0;
        for (int f = 0; f < 8; f++) pawns += pawns_on_file(0, f) + pawns_on_file(1, f);
        both += 4 * (16 - pawns);
    }
    t.pieces = t.knights + t.bishops + t.rooks + t.queens;
    const int k = king_square(c);
    t.mg = 10000 + king_pst_mg[c][k] + both;
    t.eg = 10000 + king_pst_eg[c][k] + both + eg_only;
    return t;
}

// ---- the king term, as eval_king_safety takes it from one colour

struct king_terms {
    int mg, danger, attacked_neighbours;
};

king_terms king_by_the_rules(int c) {
    const int k = king_square(c), ahead = c == 0 ? 16 : -16;
    const uint8_t* enemy = attack_ptr[c ^ 1];
    // own pawn 18, knight 2, bishop 6 on the three squares in front; half as
    // much (truncated) on the three beyond them
    int shelter = 0;
    for (int row = 1; row <= 2; row++)
        for (int df = -1; df <= 1; df++) {
            const int s = k + row * ahead + df;
            const int v = holds(s, piece_of(PAWN, c))     ? 18
                          : holds(s, piece_of(KNIGHT, c)) ? 2
                          : holds(s, piece_of(BISHOP, c)) ? 6
                                                          : 0;
            shelter += row == 1 ? v : v / 2;
        }
    // each attacked neighbour: its attacker count plus one; the kinds seen on
    // the neighbours and on the three squares two ranks ahead
    int danger = king_square_danger[c][k] + open_files_near[c][k & 15];
    unsigned kinds = 0;
    int attacked_neighbours = 0;
    for (int dr = -1; dr <= 2; dr++)
        for (int df = -1; df <= 1; df++) {
            const int s = k + dr * ahead + df;
            if (s == k || !square_is_ok(s)) continue;
            kinds |= enemy[s];
            if (dr < 2 && enemy[s]) {
                danger += (enemy[s] & atk_count) + 1;
                attacked_neighbours++;
            }
        }
    danger += attack_kind_danger[kinds];
    return {shelter - danger * danger, danger, attacked_neighbours};
}

// ---- the development term, as eval_development adds it to one colour

struct development_terms {
    int mg, at_home, shut_in;
};

development_terms development_by_the_rules(int c) {
    const int knight = piece_of(KNIGHT, c), bishop = piece_of(BISHOP, c), rook = piece_of(ROOK, c);
    auto home = [c](int f) { return square_of(c, f, 0); };
    int at_home = holds(home(1), knight) + holds(home(2), bishop) + holds(home(5), bishop) + holds(home(6), knight);
    if (castle & (c == 0 ? castle_white : castle_black)) at_home++;
    development_terms t{-development_penalty[at_home], at_home, 0};
    for (int f = 2; f <= 5; f++)  // c5..f5 for white, c4..f4 for black
        if (attack_ptr[c][square_of(c, f, 4)] & atk_pawn) t.mg += 5;
    const int k = king_square(c);
    if ((k == home(5) || k == home(6)) && (holds(home(7), rook) || holds(home(6), rook))) t.shut_in++;
    if ((k == home(2) || k == home(3)) && (holds(home(0), rook) || holds(home(1), rook))) t.shut_in++;
    t.mg -= 60 * t.shut_in;
    return t;
}

// ---- the positions

// Kings anywhere; the minors and rooks of the start on their squares by a
// coin each; then up to twenty pieces of any kind on any free square.
std::string random_board_fen(std::mt19937& rng) {
    char cells[128] = {};
    auto put = [&](int s, char x) {
        if (!cells[s]) cells[s] = x;
    };
    const int wk = (int)(rng() % 64);
    cells[16 * (wk / 8) + wk % 8] = 'K';
    for (;;) {
        const int s = (int)(rng() % 64), at = 16 * (s / 8) + s % 8;
        if (!cells[at]) {
            cells[at] = 'k';
            break;
        }
    }
    const char* back = "RNB..BNR";
    for (int f = 0; f < 8; f++)
        if (back[f] != '.') {
            if (rng() % 2) put(f, back[f]);
            if (rng() % 2) put(0x70 + f, (char)(back[f] + ('a' - 'A')));
        }
    const char kinds[] = "PPPPNBRQppppnbrq";
    for (unsigned n = rng() % 21; n > 0; n--) {
        const int s = (int)(rng() % 64);
        put(16 * (s / 8) + s % 8, kinds[rng() % (sizeof kinds - 1)]);
    }
    std::string fen = fen_placement([&](int rank, int file) { return cells[16 * rank + file]; });
    fen += rng() % 2 ? " b " : " w ";
    std::string rights;
    for (char r : std::string("KQkq"))
        if (rng() % 2) rights += r;
    return fen + (rights.empty() ? "-" : rights) + " -";
}

// Each position set up at ply 0 in turn, f(fen) called on it, until a check
// fails: those of four random games of fifty plies from the start and from
// each bench position, then 2000 random boards.
template <class F>
void for_each_position(F f) {
    std::mt19937 rng(20261225);
    std::vector<const char*> starts{start_fen};
    for (const char* fen : bench_positions) starts.push_back(fen);
    for (const char* start : starts)
        for (int game = 0; game < 4; game++) {
            std::string fen = start;
            for (int step = 0; step < 50; step++) {
                set_position(fen.c_str());
                f(fen);
                if (testing::Test::HasFailure()) return;
                const std::vector<int> legal = legal_moves();
                if (legal.empty()) break;
                make_move(legal[rng() % legal.size()]);
                fen = position_fen();
            }
        }
    for (int i = 0; i < 2000; i++) {
        const std::string fen = random_board_fen(rng);
        set_position(fen.c_str());
        f(fen);
        if (testing::Test::HasFailure()) return;
    }
}

// The evaluation's first steps, as evaluate() runs them: the attack tables
// and the accumulators as the piece term found them.
void eval_to_the_pieces() {
    eval_reset();
    eval_pawns();
}

}  // namespace

TEST(EvalRules, PieceTermMatchesTheSquareBySquareRules) {
    int bishops_seen = 0, rooks_seen = 0;
    for_each_position([&](const std::string& fen) {
        SCOPED_TRACE(fen);
        eval_to_the_pieces();
        const int mg_before[2] = {mg[0], mg[1]}, eg_before[2] = {eg[0], eg[1]};
        eval_pieces();
        const ply_record& r = ply_info[ply];
        for (int c = 0; c < 2; c++) {
            const piece_terms want = pieces_by_the_rules(c);
            ASSERT_EQ(mg[c] - mg_before[c], want.mg) << "colour " << c;
            ASSERT_EQ(eg[c] - eg_before[c], want.eg) << "colour " << c;
            ASSERT_EQ(r.knights[c], want.knights) << "colour " << c;
            ASSERT_EQ(r.bishops[c], want.bishops) << "colour " << c;
            ASSERT_EQ(r.rooks[c], want.rooks) << "colour " << c;
            ASSERT_EQ(r.queens[c], want.queens) << "colour " << c;
            ASSERT_EQ(r.pieces[c], want.pieces) << "colour " << c;
            bishops_seen += want.bishops;
            rooks_seen += want.rooks;
        }
    });
    EXPECT_GT(bishops_seen, 1000);
    EXPECT_GT(rooks_seen, 1000);
}

TEST(EvalRules, KingTermMatchesTheSquareBySquareRules) {
    int attacked_rings = 0;
    for_each_position([&](const std::string& fen) {
        SCOPED_TRACE(fen);
        eval_to_the_pieces();
        eval_pieces();
        const int mg_before[2] = {mg[0], mg[1]}, eg_before[2] = {eg[0], eg[1]};
        king_terms want[2];
        for (int c = 0; c < 2; c++) want[c] = king_by_the_rules(c);
        eval_king_safety();
        for (int c = 0; c < 2; c++) {
            ASSERT_EQ(king_danger[c], want[c].danger) << "colour " << c;
            ASSERT_EQ(mg[c] - mg_before[c], want[c].mg) << "colour " << c;
            ASSERT_EQ(eg[c], eg_before[c]) << "colour " << c;
            attacked_rings += want[c].attacked_neighbours >= 2;
        }
    });
    EXPECT_GT(attacked_rings, 1000);
}

TEST(EvalRules, DevelopmentTermMatchesTheSquareBySquareRules) {
    int minors_at_home = 0, shut_in = 0;
    for_each_position([&](const std::string& fen) {
        SCOPED_TRACE(fen);
        eval_to_the_pieces();
        eval_pieces();
        const int mg_before[2] = {mg[0], mg[1]}, eg_before[2] = {eg[0], eg[1]};
        eval_development();
        for (int c = 0; c < 2; c++) {
            const development_terms want = development_by_the_rules(c);
            ASSERT_EQ(mg[c] - mg_before[c], want.mg) << "colour " << c;
            ASSERT_EQ(eg[c], eg_before[c]) << "colour " << c;
            minors_at_home += want.at_home >= 2;
            shut_in += want.shut_in;
        }
    });
    EXPECT_GT(minors_at_home, 500);
    EXPECT_GT(shut_in, 50);
}
