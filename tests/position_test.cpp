// Position state: FEN setup and its hardening, keys, make/unmake and the null
// move, move text, repetition, the board and list prints.
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/unplayable_positions.h"

using namespace velmor_test;

namespace {

// The squares of the list of a code, in list order, as "h2 g2 ...".
std::string list_text(int code) {
    std::string out;
    int n = 0;
    // Squares are 0 to 127 and the head of a list sits at 0xb0 | code, so white pawns start at
    // 0xb1. A larger value ends the walk, and the limit of 70 stops it when damaged links form a
    // circle.
    for (int s = next_list[0xb0 | code]; s <= 127 && n < 70; s = next_list[s], n++) {
        if (!out.empty()) out += ' ';
        out += square_name(s);
    }
    return out;
}

// Link records rebuilt for one list in the given order.
void relink(position_t& p, int code, const std::vector<int>& order) {
    // The arrays hold 256 cells for the indexes -64 to 191. Shifting the pointer by 64 lets this
    // code use the same indexes as next_list, so head 0xb1 lands in cell 241.
    uint8_t* nx = p.next_cells + 64;
    uint8_t* pv = p.prev_cells + 64;
    int prev = 0xb0 | code;
    // With an empty order the loop does nothing, and this write alone leaves a proper empty list.
    nx[prev] = list_end;
    for (int s : order) {
        nx[prev] = (uint8_t)s;
        pv[s] = (uint8_t)prev;
        // Each new square is made the tail at once, and the next turn overwrites that link. For
        // the order a2 b2 the chain becomes head, a2, b2, list_end. The back link of list_end is
        // not written here, and same_position skips it.
        nx[s] = list_end;
        prev = s;
    }
}

// The same walk as list_text, but over a stored snapshot, so that lists can be read from a
// position that is no longer on the board.
std::vector<int> list_of(const position_t& p, int code) {
    std::vector<int> out;
    const uint8_t* nx = p.next_cells + 64;
    for (int s = nx[0xb0 | code]; s <= 127 && out.size() < 70; s = nx[s]) out.push_back(s);
    return out;
}

// What unmake(m) must leave, given the position before make(m): the same
// bytes, except that a captured piece and an unpromoted pawn come back at the
// front of their lists.
position_t expected_after_unmake(const position_t& before, int m) {
    position_t want = before;
    const uint8_t* b = before.board_cells + 64;
    int from = move_from(m), to = move_to(m);
    if (m & move_capture) {
        // En passant takes the pawn one rank behind the target square. White going to d6 (0x53)
        // takes on d5 (0x43), black going to e3 (0x24) takes on e4 (0x34).
        int e = (m & move_ep) ? (before.side == 0 ? to - 16 : to + 16) : to;
        int code = b[e];
        std::vector<int> order{e};
        // The other squares keep their relative order. When the rook on a8 is taken from the list
        // "h8 a8" and put back, the list reads "a8 h8".
        for (int s : list_of(before, code))
            if (s != e) order.push_back(s);
        relink(want, code, order);
    }
    // Making a promotion takes the pawn out of its list, so unmaking inserts it afresh. Other
    // moves need no such step, as the moved piece keeps its place in the list. A capturing
    // promotion runs both blocks, on lists of different colours.
    if (m & promo_mask) {
        int code = b[from];
        std::vector<int> order{from};
        for (int s : list_of(before, code))
            if (s != from) order.push_back(s);
        relink(want, code, order);
    }
    return want;
}

// Compares two positions field by field; the link record of list_end only
// absorbs writes and is not part of the state.
::testing::AssertionResult same_position(const position_t& want, const position_t& got) {
    for (int i = 0; i < 256; i++) {
        // Messages give the board index, not the array position, so cell 64 is reported as a1,
        // index 0.
        int idx = i - 64;
        if (want.board_cells[i] != got.board_cells[i])
            return ::testing::AssertionFailure()
                   << "board[" << idx << "] " << int(got.board_cells[i]) << " != " << int(want.board_cells[i]);
        if (want.next_cells[i] != got.next_cells[i])
            return ::testing::AssertionFailure()
                   << "next_list[" << idx << "] " << int(got.next_cells[i]) << " != " << int(want.next_cells[i]);
        if (idx != list_end && want.prev_cells[i] != got.prev_cells[i])
            return ::testing::AssertionFailure()
                   << "prev_list[" << idx << "] " << int(got.prev_cells[i]) << " != " << int(want.prev_cells[i]);
    }
// Each use expands to an early return that names the first differing field through the stringized
// argument.
#define VELMOR_FIELD(f) \
    if (want.f != got.f) return ::testing::AssertionFailure() << #f " " << got.f << " != " << want.f;
    VELMOR_FIELD(castle)
    VELMOR_FIELD(side)
    VELMOR_FIELD(xside)
    VELMOR_FIELD(enpassant)
    VELMOR_FIELD(fifty)
    VELMOR_FIELD(total_ply)
    VELMOR_FIELD(hash_key)
#undef VELMOR_FIELD
    return ::testing::AssertionSuccess();
}

// The same board, fields and list contents; list order may differ.
::testing::AssertionResult same_up_to_order(const position_t& want, const position_t& got) {
    if (memcmp(want.board_cells, got.board_cells, sizeof want.board_cells) != 0)
        return ::testing::AssertionFailure() << "boards differ";
    // Codes 1 to 14 cover both colours, and the unused 7 and 8 must be empty on both sides. A
    // multiset is used so that a square linked twice does not pass as one.
    for (int code = 1; code <= 14; code++) {
        auto a = list_of(want, code), b = list_of(got, code);
        if (std::multiset<int>(a.begin(), a.end()) != std::multiset<int>(b.begin(), b.end()))
            return ::testing::AssertionFailure() << "list of code " << code << " differs";
    }
    // Once the contents agree, the copy is linked in the wanted order and compared byte for byte.
    // relink touches just the heads and the listed squares, so stray links on empty squares still
    // show up.
    position_t relinked = got;
    for (int code = 1; code <= 14; code++) relink(relinked, code, list_of(want, code));
    return same_position(want, relinked);
}

// Each row is 33 characters, eight cells of 4 plus the newline. The print test computes offsets
// into this text from those widths, so a change of spacing must be made there too.
std::string board_rows_start() {
    return "  r   n   b   q   k   b   n   r \n"
           "  p   p   p   p   p   p   p   p \n"
           "  .   .   .   .   .   .   .   . \n"
           "  .   .   .   .   .   .   .   . \n"
           "  .   .   .   .   .   .   .   . \n"
           "  .   .   .   .   .   .   .   . \n"
           "  P   P   P   P   P   P   P   P \n"
           "  R   N   B   Q   K   B   N   R \n";
}

std::string key_line(uint64_t key) {
    char buf[64];
    // The key is printed as two 32-bit halves, each padded to 8 digits, so leading zeros are kept
    // and the text has 16 digits.
    snprintf(buf, sizeof buf, "hash key: %08x%08x \n", (unsigned)(key >> 32), (unsigned)key);
    return buf;
}

using Position = EngineTest;

}  // namespace

// ---------------------------------------------------------------- setup

TEST_F(Position, StartPositionBoardListsAndKings) {
    set_position(start_fen);
    EXPECT_EQ(board[4], 6);
    EXPECT_EQ(board[116], 14);
    EXPECT_EQ(board[8], off_board);  // a 0x88 hole
    EXPECT_EQ(board[-1], off_board);
    EXPECT_EQ(board[-64], off_board);
    EXPECT_EQ(board[128], off_board);
    EXPECT_EQ(board[191], off_board);
    EXPECT_EQ(board[sq("e4")], empty);
    EXPECT_TRUE(cells_ok());
    EXPECT_EQ(king_square(0), 4);
    EXPECT_EQ(king_square(1), 116);

    // clang-format off
    struct {
        int code;
        const char* order;
    } lists[] = {
        {1, "h2 g2 f2 e2 d2 c2 b2 a2"}, {2, "g1 b1"}, {3, "f1 c1"}, {4, "h1 a1"}, {5, "d1"}, {6, "e1"},
        {9, "h7 g7 f7 e7 d7 c7 b7 a7"}, {10, "g8 b8"}, {11, "f8 c8"}, {12, "h8 a8"}, {13, "d8"}, {14, "e8"},
        {0, ""}, {7, ""}, {8, ""}, {15, ""},
    };
    // clang-format on
    for (const auto& l : lists) EXPECT_EQ(list_text(l.code), l.order) << "code " << l.code;
    // the walk ends on a value above 127
    EXPECT_GT(next_list[sq("a2")], 127);

    EXPECT_EQ(castle, 15);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(xside, 1);
    EXPECT_EQ(enpassant, no_ep_square);
    EXPECT_EQ(fifty, 0);
    EXPECT_EQ(total_ply, 0);
    EXPECT_TRUE(position_is_ok());

    reset_search();  // the search's own material figure for ply 0
    EXPECT_EQ(ply_info[0].material, 8460);
}

TEST_F(Position, ListEndRecordAbsorbsTailWrites) {
    set_position("4k3/8/8/8/8/8/PP6/4K3 w - -");  // white pawn list: b2 a2
    ASSERT_EQ(list_text(1), "b2 a2");
    position_t before = position;
    list_remove(sq("a2"));  // the tail
    EXPECT_EQ(prev_list[list_end], sq("b2"));
    EXPECT_EQ(list_text(1), "b2");
    list_insert(sq("a2"), 1);  // back at the front
    EXPECT_EQ(list_text(1), "a2 b2");
    // outside the list only prev_list[list_end] changed
    position_t want = before;
    relink(want, 1, {sq("a2"), sq("b2")});
    EXPECT_TRUE(same_position(want, position));
}

TEST_F(Position, EmptyBoardKeyIsSideAndCastleZero) {
    set_position("8/8/8/8/8/8/8/8 b - -");
    for (int s = 0; s < 128; s++) {
        if (square_is_ok(s)) {
            EXPECT_EQ(board[s], empty);
        }
    }
    EXPECT_EQ(side, 1);
    EXPECT_EQ(xside, 0);
    EXPECT_EQ(castle, 0);
    EXPECT_EQ(hash_key, side_key ^ castle_keys[0]);
}

TEST_F(Position, CastlingAndEnPassantFields) {
    struct {
        const char* fen;
        int castle, ep;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 15, 192},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", 9, 192},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - -", 0, 192},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQ-k -", 4, 192},  // '-' clears what came before
        {"r3k2r/8/8/8/8/8/8/R3K2R w K- -", 0, 192},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 15, 36},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 15, 0x54},
        // four letters, then the character after them ends the field whatever it is
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqxe3", 15, 36},
        // the castling field starts right after the side letter's blank
        {"r3k2r/8/8/8/8/8/8/R3K2R w  KQkq -", 0, ('K' - 'a') + 16 * ('Q' - '1')},
        // halfmove and fullmove fields change nothing
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 57 99", 15, 192},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        EXPECT_EQ(castle, c.castle) << c.fen;
        EXPECT_EQ(enpassant, c.ep) << c.fen;
        EXPECT_EQ(fifty, 0) << c.fen;
        EXPECT_EQ(total_ply, 0) << c.fen;
        EXPECT_TRUE(position_is_ok()) << c.fen;
    }
}

TEST_F(Position, SideLetterOnlyBlackIsLowerB) {
    const char* fens[] = {"4k3/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 W - -", "4k3/8/8/8/8/8/8/4K3 B - -",
                          "4k3/8/8/8/8/8/8/4K3 b - -"};
    int want[] = {0, 0, 0, 1};
    for (int i = 0; i < 4; i++) {
        set_position(fens[i]);
        EXPECT_EQ(side, want[i]) << fens[i];
        EXPECT_EQ(xside, want[i] ^ 1) << fens[i];
    }
}

// A FEN cut short reads its missing fields as absent.
TEST_F(Position, TruncatedFenLeavesMissingFieldsAbsent) {
    struct {
        const char* fen;
        int side, castle, ep;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R", 0, 0, 192},
        {"4k3/8/8/8/8/8/8/4K2R ", 0, 0, 192},
        {"4k3/8/8/8/8/8/8/4K2R b", 1, 0, 192},
        {"4k3/8/8/8/8/8/8/4K2R b ", 1, 0, 192},
        {"4k3/8/8/8/8/8/8/4K2R w K", 0, 1, 192},
        {"4k3/8/8/8/8/8/8/4K2R w K ", 0, 1, 192},
        {"4k3/8/8/8/8/8/8/4K2R w KQkq", 0, 15, 192},
        {"4k3/8/8/8/8/8/8/4K2R w KQkq ", 0, 15, 192},
        {"4k3/8/8/8/8/8/8/4K2R w - e", 0, 0, 192},
        {"4k3/8/8/8/8/8/8/4K2R w - e3", 0, 0, 36},
        {"4k3/8/8/8", 0, 0, 192},
        {"", 0, 0, 192},
    };
    for (const auto& c : cases) {
        std::string out = capture_stdout([&] { set_position(c.fen); });
        EXPECT_EQ(out, "") << '"' << c.fen << '"';
        EXPECT_EQ(side, c.side) << '"' << c.fen << '"';
        EXPECT_EQ(xside, c.side ^ 1) << '"' << c.fen << '"';
        EXPECT_EQ(castle, c.castle) << '"' << c.fen << '"';
        EXPECT_EQ(enpassant, c.ep) << '"' << c.fen << '"';
        EXPECT_TRUE(position_is_ok()) << '"' << c.fen << '"';
    }
    set_position("4k3/8/8/8");
    EXPECT_EQ(board[sq("e8")], 14);
    EXPECT_EQ(list_text(14), "e8");
    EXPECT_EQ(list_text(6), "");
}

// A refused FEN keeps the pieces read before the bad character; everything
// else is cleared, and no cell past the h-file is ever written.
TEST_F(Position, FenErrorsKeepPiecesReadBefore) {
    struct {
        const char* fen;
        const char* white_pawns;  // list after the refusal
        const char* black_pawns;
        int pieces;  // pieces on the board
    } cases[] = {
        {"rnbqkbnr/pppp9/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", "d7 c7 b7 a7", 12},
        {"rnbqkbnr/ppxppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", "b7 a7", 10},
        {"rnbqkbnr/pppppppp/8/0/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", "h7 g7 f7 e7 d7 c7 b7 a7", 16},
        // more than eight files in a rank
        {"ppppppppp/8/8/8/8/8/8/8 w - -", "", "h8 g8 f8 e8 d8 c8 b8 a8", 8},
        {"4k4/8/8/8/8/8/8/4K3 w - -", "", "", 1},
        {"8p/8/8/8/8/8/8/4K3 w - -", "", "", 0},
        {"44p/8/8/8/8/8/8/4K3 w - -", "", "", 0},
        {"4k3/8/8/8/8/8/8/PPPPPPPPP w - -", "h1 g1 f1 e1 d1 c1 b1 a1", "", 9},
        {"4k3/8/8/8/8/8/8/7P1 w - -", "h1", "", 2},
        {"4k3/8/8/8/8/8/8/R3K2RR w KQ -", "", "", 4},
    };
    for (const auto& c : cases) {
        std::string out = capture_stdout([&] { set_position(c.fen); });
        EXPECT_EQ(out, "FEN error \n") << c.fen;
        EXPECT_EQ(list_text(1), c.white_pawns) << c.fen;
        EXPECT_EQ(list_text(9), c.black_pawns) << c.fen;
        int pieces = 0;
        for (int s = 0; s < 128; s++)
            if (square_is_ok(s) && board[s] != empty) pieces++;
        EXPECT_EQ(pieces, c.pieces) << c.fen;
        EXPECT_TRUE(cells_ok()) << c.fen;
        EXPECT_TRUE(position_is_ok_but_key()) << c.fen;
        EXPECT_EQ(castle, 0) << c.fen;
        EXPECT_EQ(side, 0) << c.fen;
        EXPECT_EQ(xside, 1) << c.fen;
        EXPECT_EQ(enpassant, no_ep_square) << c.fen;
        EXPECT_EQ(hash_key, 0u) << c.fen;
    }
    EXPECT_EQ(setup_fen("8/8/8/8/8/8/8/8/b"), 0);  // the character after the eighth separator is the side
    EXPECT_EQ(side, 1);
    EXPECT_EQ(capture_stdout([] { EXPECT_EQ(setup_fen("9/8/8/8/8/8/8/8 w - -"), -1); }), "FEN error \n");
    set_position(start_fen);
}

// Any text at all: either read or refused with one line, and never a write
// outside the squares.
TEST_F(Position, RandomFenTextKeepsCellsIntact) {
    const char alphabet[] = "pnbrqkPNBRQK123456789/ /// wbWB-KQkqaeh0x36";
    std::mt19937 rng(4242);
    int refused = 0;
    for (int i = 0; i < 3000; i++) {
        std::string text;
        int len = (int)(rng() % 90);
        for (int j = 0; j < len; j++) text += alphabet[rng() % (sizeof alphabet - 1)];
        std::string out = capture_stdout([&] { set_position(text.c_str()); });
        ASSERT_TRUE(out == "" || out == "FEN error \n") << '"' << text << "\": " << out;
        ASSERT_TRUE(cells_ok()) << '"' << text << '"';
        ASSERT_TRUE(position_is_ok_but_key()) << '"' << text << '"';
        if (!out.empty()) {
            refused++;
            continue;
        }
        if (position_unplayable()) continue;
        // a key that setup got wrong shows after a move and its unmaking
        ply_info[0].moves_start = 0;
        generate_moves();
        for (int m : listed_moves()) {
            const uint64_t key = hash_key;
            make_move(m);
            ASSERT_EQ(hash_key, compute_key()) << '"' << text << "\" after " << move_text(m);
            unmake_move(m);
            ASSERT_EQ(hash_key, key) << '"' << text << "\" after unmaking " << move_text(m);
        }
    }
    EXPECT_GT(refused, 100);
    set_position(start_fen);
}

// A bogus en passant field is kept as read; the capture exists only where
// an enemy pawn stands behind the square.
TEST_F(Position, BogusEnPassantFieldKeptButHarmless) {
    struct {
        const char* fen;
        int ep;
        const char* printed;
        bool capture;  // e5d6 (or d3e4, d6e5) listed
        const char* ep_move;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", 0x53, "enpassant: 53\n", true, "e5d6"},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6", 0x53, "enpassant: 53\n", false, "e5d6"},
        {"4k3/8/8/3nP3/8/8/8/4K3 w - d6", 0x53, "enpassant: 53\n", false, "e5d6"},
        {"4k3/8/8/3PP3/8/8/8/4K3 w - d6", 0x53, "enpassant: 53\n", false, "e5d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - z9", 0x99, "enpassant: 99\n", false, "e5d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - A1", -32, "enpassant: ffffffe0\n", false, "e5d6"},
        // off the usual ranks, with a pawn behind: listed, and make/unmake must agree
        {"4k3/8/8/8/8/3Pp3/8/4K3 w - e4", 0x34, "enpassant: 34\n", true, "d3e4"},
        {"4k3/8/3pP3/8/8/8/8/4K3 b - e5", 0x44, "enpassant: 44\n", true, "d6e5"},
        {"4k3/3pP3/8/8/8/8/8/4K3 b - e6", 0x54, "enpassant: 54\n", true, "d7e6"},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        EXPECT_EQ(enpassant, c.ep) << c.fen;
        std::string shown = capture_stdout(print_board);
        EXPECT_NE(shown.find(c.printed), std::string::npos) << c.fen << "\n" << shown;

        evaluate();
        std::set<int> found;
        auto scan = [&](void (*gen)()) {
            ply_info[0].moves_start = 0;
            gen();
            for (int m : listed_moves())
                if (m & move_ep) found.insert(m);
        };
        scan(generate_moves);
        scan(generate_captures);
        scan(generate_evasions);
        if (!c.capture) {
            EXPECT_TRUE(found.empty()) << c.fen;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.fen;
        int m = *found.begin();
        EXPECT_STREQ(move_text(m), c.ep_move) << c.fen;
        EXPECT_EQ(m & 0xf00000, 0x700000) << c.fen;
        position_t before = position;
        make_move(m);
        EXPECT_TRUE(position_is_ok()) << c.fen;
        EXPECT_EQ(board[m & 255], side == 1 ? 1 : 9) << c.fen;
        unmake_move(m);
        EXPECT_TRUE(position_is_ok()) << c.fen;
        EXPECT_TRUE(same_position(expected_after_unmake(before, m), position)) << c.fen;
    }
}

TEST_F(Position, UnplayablePositionsAreNamed) {
    // the side to move may be in check
    for (const char* fen : {start_fen, "4k3/8/8/8/8/8/8/4K2r w - -"}) {
        set_position(fen);
        EXPECT_EQ(position_unplayable(), nullptr) << fen << ": " << position_unplayable();
    }
    for (const unplayable_case& c : unplayable_positions) {
        set_position(c.fen);
        const char* why = position_unplayable();
        if (!why) {
            ADD_FAILURE() << c.what << ": not refused";
        } else {
            EXPECT_STREQ(why, c.reason) << c.what;
        }
    }
}

// The self-check the other tests lean on must see each kind of damage.
TEST_F(Position, PositionIsOkSeesCorruption) {
    struct {
        const char* name;
        void (*spoil)();
    } cases[] = {
        {"0x88 cell", [] { board[8] = empty; }},
        {"margin below", [] { board[-1] = empty; }},
        {"margin above", [] { board[191] = 1; }},
        {"piece in no list", [] { board[sq("e4")] = 1; }},
        {"listed square emptied", [] { board[sq("e2")] = empty; }},
        {"wrong code in a list", [] { board[sq("e2")] = 2; }},
        {"code 7", [] { board[sq("e2")] = 7; }},
        {"unlinked piece", [] { list_remove(sq("e2")); }},
        {"links on an empty square", [] { next_list[sq("e4")] = 5; }},
        {"bad back link", [] { prev_list[sq("g2")] = 0xb1; }},
        {"xside", [] { xside = 0; }},
        {"key", [] { hash_key ^= 1; }},
        {"castle not in key", [] { castle = 7; }},
        {"side not in key",
         [] {
             side = 1;
             xside = 0;
         }},
    };
    set_position(start_fen);
    ASSERT_TRUE(position_is_ok());
    for (const auto& c : cases) {
        set_position(start_fen);
        c.spoil();
        EXPECT_FALSE(position_is_ok()) << c.name;
    }
    set_position(start_fen);
}

// ---------------------------------------------------------------- keys

TEST_F(Position, KeyConstantsDistinctAndNonZero) {
    std::set<uint64_t> seen;
    seen.insert(side_key);
    for (uint64_t k : castle_keys) seen.insert(k);
    for (uint64_t k : piece_keys) seen.insert(k);
    EXPECT_EQ(seen.size(), 1937u);
    EXPECT_EQ(seen.count(0), 0u);
}

// After every move and its unmaking the incremental key equals a fresh
// computation: captures, promotions, castling, e.p. and lost rights.
TEST_F(Position, KeyFollowsMakeAndUnmake) {
    const char* fens[] = {
        start_fen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 2",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
    };
    for (const char* f : fens) {
        set_position(f);
        const uint64_t key = hash_key;
        for (int m : legal_moves()) {
            make_move(m);
            EXPECT_EQ(hash_key, compute_key()) << f << " after " << move_text(m);
            EXPECT_EQ(game_history[total_ply].key, hash_key) << f << " after " << move_text(m);
            unmake_move(m);
            EXPECT_EQ(hash_key, key) << f << " after unmaking " << move_text(m);
        }
    }
}

TEST_F(Position, KeyRules) {
    // transposed move orders meet with equal keys
    set_position(start_fen);
    play_all("g1f3 b8c6 b1c3");
    uint64_t a = hash_key;
    set_position(start_fen);
    play_all("b1c3 b8c6 g1f3");
    EXPECT_EQ(hash_key, a);
    EXPECT_EQ(hash_key, compute_key());

    // the e.p. square is not in the key
    set_position(start_fen);
    play("e2e4");
    EXPECT_EQ(enpassant, 36);
    uint64_t with_ep = hash_key;
    set_position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
    EXPECT_EQ(enpassant, no_ep_square);
    EXPECT_EQ(hash_key, with_ep);

    // side to move: exactly side_key apart
    set_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    uint64_t w = hash_key;
    set_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
    EXPECT_EQ(hash_key ^ w, side_key);

    // a rook away and back loses the right, and the key says so
    set_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    uint64_t before = hash_key;
    play_all("h1h2 a8b8 h2h1 b8a8");
    EXPECT_EQ(castle, 15 & ~1 & ~8);
    EXPECT_NE(hash_key, before);
    EXPECT_EQ(hash_key, compute_key());
    EXPECT_EQ(hash_key ^ before, castle_keys[15] ^ castle_keys[6]);
}

// ---------------------------------------------------------------- make / unmake

TEST_F(Position, MakeUnmakeCases) {
    struct {
        const char* name;
        const char* fen;
        const char* before;  // moves played first
        const char* move;
        int flags;  // expected flag bits of the move word
        int castle, ep, fifty, captured, material_change;
        const char* lists_after;   // "code:order|code:order" after make
        const char* lists_undone;  // the same after unmake
    } cases[] = {
        {"e2e4", start_fen, "", "e2e4", move_pawn, 15, 36, 0, empty, 0, "1:h2 g2 f2 e4 d2 c2 b2 a2",
         "1:h2 g2 f2 e2 d2 c2 b2 a2"},
        {"Ng1f3", start_fen, "", "g1f3", 0, 15, 192, 1, empty, 0, "2:f3 b1", "2:g1 b1"},
        {"e.p. e5xd6", "4k3/p2p3p/8/4P3/8/8/8/4K3 b - -", "d7d5", "e5d6", 0x700000, 0, 192, 0, 9, -100, "9:h7 a7|1:d6",
         "9:d5 h7 a7|1:e5"},
        {"black e.p. d4xe3", "4k3/8/8/8/3p4/8/4P2P/4K3 w - -", "e2e4", "d4e3", 0x700000, 0, 192, 0, 1, -100,
         "1:h2|9:e3", "1:e4 h2|9:d4"},
        {"g7xh8=Q", "4k2r/6P1/8/8/8/8/P7/4K3 w k -", "", "g7h8q", 0x580000, 0, 192, 0, 12, 950 - 530,
         "1:a2|5:h8|12:", "1:g7 a2|5:|12:h8"},
        {"g7-g8=N", "7k/6P1/8/8/8/8/P7/4K3 w - -", "", "g7g8n", 0x410000, 0, 192, 0, empty, 330 - 100, "1:a2|2:g8",
         "1:g7 a2|2:"},
        {"O-O", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "e1g1", move_castle, 12, 192, 1, empty, 0, "4:f1 a1|6:g1",
         "4:h1 a1|6:e1"},
        {"O-O-O black", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "", "e8c8", move_castle, 3, 192, 1, empty, 0,
         "12:h8 d8|14:c8", "12:h8 a8|14:e8"},
        {"rook leaves a1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "a1b1", 0, 13, 192, 1, empty, 0, "4:h1 b1",
         "4:h1 a1"},
        {"capture on h1", "r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq -", "", "g2h1", move_capture, 14, 192, 0, 4, -530,
         "4:a1|11:h1", "4:h1 a1|11:g2"},
        {"rook takes rook a8", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "a1a8", move_capture, 5, 192, 0, 12, -530,
         "4:h1 a8|12:h8", "4:h1 a1|12:a8 h8"},
        {"king leaves e1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "", "e1e2", 0, 12, 192, 1, empty, 0, "6:e2", "6:e1"},
        {"pawn takes pawn", "4k3/8/8/3p4/4P3/8/8/4K3 w - -", "", "e4d5", 0x500000, 0, 192, 0, 9, -100,
         "1:d5|9:", "1:e4|9:d5"},
        // a set-up position may leave a pawn on a corner with its right
        {"pawn leaves a1", "4k3/8/8/8/8/8/8/P3K2R w KQ -", "", "a1a2", move_pawn, 1, 192, 0, empty, 0, "1:a2", "1:a1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_position(c.fen);
        play_all(c.before);
        ply_info[ply].moves_start = 0;
        int m = move_named(c.move);
        if (!m) continue;
        EXPECT_EQ(m & 0xff0000 & ~promo_mask, c.flags & ~promo_mask);
        EXPECT_EQ(m & promo_mask, c.flags & promo_mask);

        position_t before = position;
        const int ply0 = ply, material0 = ply_info[ply].material;
        make_move(m);
        EXPECT_EQ(ply, ply0 + 1);
        EXPECT_EQ(castle, c.castle);
        EXPECT_EQ(enpassant, c.ep);
        EXPECT_EQ(fifty, c.fifty);
        EXPECT_EQ(side, before.side ^ 1);
        EXPECT_EQ(xside, before.xside ^ 1);
        EXPECT_EQ(total_ply, before.total_ply + 1);
        EXPECT_EQ(ply_info[ply0].captured, c.captured);
        EXPECT_EQ(ply_info[ply0].saved.hash_key, before.hash_key);
        EXPECT_EQ(ply_info[ply0].saved.castle, before.castle);
        EXPECT_EQ(ply_info[ply0].saved.enpassant, before.enpassant);
        EXPECT_EQ(ply_info[ply0].saved.fifty, before.fifty);
        EXPECT_EQ(ply_info[ply0].saved.pawn_key, before.pawn_key);
        EXPECT_EQ(ply_info[ply].material, material0 + c.material_change);
        EXPECT_EQ(ply_info[ply].material, compute_material());
        EXPECT_EQ(game_history[total_ply].move, m);
        EXPECT_EQ(game_history[total_ply].key, hash_key);
        EXPECT_EQ(hash_key, compute_key());
        EXPECT_TRUE(position_is_ok());
        auto check_lists = [](const char* want) {
            std::string s = want;
            size_t at = 0;
            while (at <= s.size()) {
                size_t bar = s.find('|', at);
                std::string item = s.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
                size_t colon = item.find(':');
                int code = std::stoi(item.substr(0, colon));
                EXPECT_EQ(list_text(code), item.substr(colon + 1)) << "list of code " << code;
                if (bar == std::string::npos) break;
                at = bar + 1;
            }
        };
        check_lists(c.lists_after);

        unmake_move(m);
        EXPECT_EQ(ply, ply0);
        check_lists(c.lists_undone);
        EXPECT_TRUE(same_position(expected_after_unmake(before, m), position));
        EXPECT_TRUE(position_is_ok());
    }
}

TEST_F(Position, CastlingKeyChangesByKingRookAndRights) {
    set_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    uint64_t k0 = hash_key;
    ply_info[0].moves_start = 0;
    make_move(move_named("e1g1"));
    uint64_t want = k0 ^ side_key ^ piece_keys[6 * 128 + 4] ^ piece_keys[6 * 128 + 6] ^ piece_keys[4 * 128 + 7] ^
                    piece_keys[4 * 128 + 5] ^ castle_keys[15] ^ castle_keys[12];
    EXPECT_EQ(hash_key, want);
    EXPECT_EQ(board[6], 6);
    EXPECT_EQ(board[5], 4);
    EXPECT_EQ(board[7], empty);
    EXPECT_EQ(board[4], empty);
}

TEST_F(Position, NullMoveRoundTrip) {
    for (const char* pre : {"", "e2e4"}) {
        SCOPED_TRACE(pre);
        set_position(start_fen);
        play_all(pre);
        ply_info[ply].moves_start = 7;
        position_t before = position;
        const int ply0 = ply;
        make_null_move();
        EXPECT_EQ(ply, ply0 + 1);
        EXPECT_EQ(side, before.side ^ 1);
        EXPECT_EQ(xside, before.xside ^ 1);
        EXPECT_EQ(enpassant, no_ep_square);
        EXPECT_EQ(fifty, before.fifty + 1);
        EXPECT_EQ(total_ply, before.total_ply + 1);
        EXPECT_EQ(hash_key, before.hash_key ^ side_key);
        EXPECT_EQ(hash_key, compute_key());
        EXPECT_EQ(game_history[total_ply].move, 0);
        EXPECT_EQ(game_history[total_ply].key, hash_key);
        EXPECT_EQ(ply_info[ply0].captured, 0);
        EXPECT_EQ(ply_info[ply].moves_start, 7);  // the child's list starts where this ply's does
        EXPECT_EQ(ply_info[ply].material, ply_info[ply0].material);
        EXPECT_TRUE(position_is_ok());
        unmake_null_move();
        EXPECT_EQ(ply, ply0);
        EXPECT_TRUE(same_position(before, position));
        EXPECT_EQ(game_history[total_ply + 1].move, 0);
    }
}

// Random legal games: every generated move is made and unmade with a full
// comparison, every step keeps the invariants, and the whole game is taken
// back again level by level.
TEST_F(Position, RandomGamesRoundTrip) {
    const char* fens[] = {
        start_fen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
        "r3k2r/1P4P1/8/2pP4/8/8/1p4p1/R3K2R w KQkq c6",
    };
    std::mt19937 rng(20240611);
    int made = 0;
    for (const char* fen : fens) {
        for (int game = 0; game < 6; game++) {
            SCOPED_TRACE(std::string(fen) + " game " + std::to_string(game));
            set_position(fen);
            std::vector<position_t> path_before;
            std::vector<int> path_moves;
            bool failed = false;
            for (int step = 0; step < 48 && !failed; step++) {
                ply_info[ply].moves_start = 0;
                generate_moves();
                std::vector<int> legal;
                for (int m : listed_moves()) {
                    position_t before = position;
                    make_move(m);
                    made++;
                    if (!position_is_ok() || hash_key != compute_key() ||
                        ply_info[ply].material != compute_material()) {
                        ADD_FAILURE() << "after make " << move_text(m);
                        failed = true;
                    }
                    if (!in_check(xside)) legal.push_back(m);
                    unmake_move(m);
                    auto same = same_position(expected_after_unmake(before, m), position);
                    if (!same || !position_is_ok()) {
                        ADD_FAILURE() << "after unmake " << move_text(m) << ": " << same.message();
                        failed = true;
                        break;
                    }
                }
                if (!in_check(side)) {
                    position_t before = position;
                    make_null_move();
                    if (!position_is_ok() || game_history[total_ply].move != 0) {
                        ADD_FAILURE() << "after null move";
                        failed = true;
                    }
                    unmake_null_move();
                    if (!same_position(before, position)) {
                        ADD_FAILURE() << "null move not restored";
                        failed = true;
                    }
                }
                if (legal.empty()) break;
                int m = legal[rng() % legal.size()];
                path_before.push_back(position);
                path_moves.push_back(m);
                make_move(m);
            }
            // take the game back, one level at a time
            while (!path_moves.empty() && !failed) {
                int m = path_moves.back();
                unmake_move(m);
                // deeper unmakes may have reordered lists, so contents only here
                auto same = same_up_to_order(path_before.back(), position);
                if (!same || !position_is_ok()) {
                    ADD_FAILURE() << "taking back " << move_text(m) << ": " << same.message();
                    failed = true;
                }
                path_moves.pop_back();
                path_before.pop_back();
            }
            EXPECT_EQ(ply, 0);
            EXPECT_EQ(total_ply, 0);
            EXPECT_TRUE(position_is_ok());
        }
    }
    EXPECT_GT(made, 10000);
}

// ---------------------------------------------------------------- move text

TEST_F(Position, ParseMoveCases) {
    struct {
        const char* fen;
        const char* text;
        int want;
    } cases[] = {
        {start_fen, "e2e4", 0x401434},
        {start_fen, "e2e4junk", 0x401434},
        {start_fen, "e2e4 ", 0x401434},
        {start_fen, "g1f3", 0x000625},
        {start_fen, "e2e4q", 0},
        {start_fen, "e2e4n", 0},
        {start_fen, "E2E4", 0},
        {start_fen, "i2i4", 0},
        {start_fen, "e9e4", 0},
        {start_fen, "e0e4", 0},
        {start_fen, "e2e", 0},
        {start_fen, "", 0},
        {start_fen, "a1a1", 0},
        {start_fen, "e2e5", 0},
        {start_fen, "e1g1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", 0x800406},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", 0x800402},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", 0x807476},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", 0x807472},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - -", "e1g1", 0},
        {"7k/4P3/8/8/8/8/8/K7 w - -", "e7e8", 0},
        {"7k/4P3/8/8/8/8/8/K7 w - -", "e7e8Q", 0x486474},
        {"7k/4P3/8/8/8/8/8/K7 w - -", "e7e8q", 0x486474},
        {"7k/4P3/8/8/8/8/8/K7 w - -", "e7e8R", 0x446474},
        {"7k/4P3/8/8/8/8/8/K7 w - -", "e7e8b", 0x426474},
        {"7k/4P3/8/8/8/8/8/K7 w - -", "e7e8N", 0x416474},
        {"7k/4P3/8/8/8/8/8/K7 w - -", "e7e8x", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 0x704453},
        // pseudo-legal moves parse: the pinned knight moves
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", "e2c3", 0x001422},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        ply_info[0].moves_start = 0;
        EXPECT_EQ(parse_move(c.text), c.want) << c.fen << " '" << c.text << "'";
    }
}

TEST_F(Position, MoveTextCases) {
    // clang-format off
    struct {
        int move;
        const char* text;
    } cases[] = {
        {0, "a1a1"},
        {0x401434, "e2e4"},
        {0x800406, "e1g1"},
        {0x807472, "e8c8"},
        {0x704453, "e5d6"},
        {0x486474, "e7e8q"},
        {0x446474, "e7e8r"},
        {0x426474, "e7e8b"},
        {0x416474, "e7e8n"},
        {0x516677, "g7h8n"},
        {0x580100, "b1a1q"},
        {0x007770, "h8a8"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_STREQ(move_text(c.move), c.text) << std::hex << c.move;
}

// ---------------------------------------------------------------- repetition

TEST_F(Position, RepetitionSequences) {
    set_position(start_fen);
    EXPECT_EQ(is_repetition(), 0);
    play_all("g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(is_repetition(), 0);  // the setup position has no history entry
    play("g1f3");
    EXPECT_EQ(is_repetition(), 1);
    play("e7e5");  // a pawn move closes the window
    EXPECT_EQ(is_repetition(), 0);

    // the window reaches across null moves
    set_position(start_fen);
    play("g1f3");
    make_null_move();
    play("f3g1");
    make_null_move();
    EXPECT_EQ(is_repetition(), 0);
    play("g1f3");
    EXPECT_EQ(fifty, 5);
    EXPECT_EQ(is_repetition(), 1);

    // exactly the entries from the last irreversible move on are compared
    set_position(start_fen);
    play_all("e2e4 g8f6 g1f3 f6g8");
    ASSERT_EQ(fifty, 3);
    ASSERT_EQ(total_ply, 4);
    EXPECT_EQ(is_repetition(), 0);
    uint64_t saved = game_history[0].key;
    game_history[0].key = hash_key;  // before the pawn move
    EXPECT_EQ(is_repetition(), 0);
    game_history[0].key = saved;
    saved = game_history[1].key;
    game_history[1].key = hash_key;  // right after it
    EXPECT_EQ(is_repetition(), 1);
    game_history[1].key = saved;
    saved = game_history[4].key;  // the current position itself is not compared
    EXPECT_EQ(saved, hash_key);
    EXPECT_EQ(is_repetition(), 0);
}

// ---------------------------------------------------------------- prints

TEST_F(Position, PrintBoardFormats) {
    set_position(start_fen);
    EXPECT_EQ(capture_stdout(print_board), "The Board ...\n\n" + board_rows_start() +
                                               "Castle: f\nfifty: 0\nenpassant: c0\nside: 0\ntotal ply: 0\n" +
                                               key_line(compute_key()) + "\n\n");

    play("e2e4");
    std::string rows = board_rows_start();
    rows.replace(6 * 33 + 4 * 4, 4, "  . ");  // e2
    rows.replace(4 * 33 + 4 * 4, 4, "  P ");  // e4
    EXPECT_EQ(capture_stdout(print_board), "The Board ...\n\n" + rows +
                                               "Castle: f\nfifty: 0\nenpassant: 24\nside: 1\ntotal ply: 1\n" +
                                               key_line(compute_key()) + "\n\n");

    set_position("8/8/8/8/8/8/8/K6k b Kq -");
    position.fifty = 26;
    // clang-format off
    EXPECT_EQ(capture_stdout(print_board), "The Board ...\n\n"
                                           "  .   .   .   .   .   .   .   . \n"
                                           "  .   .   .   .   .   .   .   . \n"
                                           "  .   .   .   .   .   .   .   . \n"
                                           "  .   .   .   .   .   .   .   . \n"
                                           "  .   .   .   .   .   .   .   . \n"
                                           "  .   .   .   .   .   .   .   . \n"
                                           "  .   .   .   .   .   .   .   . \n"
                                           "  K   .   .   .   .   .   .   k \n"
                                           "Castle: 9\nfifty: 1a\nenpassant: c0\nside: 1\ntotal ply: 0\n" +
                                               key_line(compute_key()) + "\n\n");
    // clang-format on
}

TEST_F(Position, PrintListsStartPosition) {
    set_position(start_fen);
    auto row = [](std::initializer_list<int> v) {
        std::string s = "\n";
        char buf[8];
        for (int x : v) {
            snprintf(buf, sizeof buf, "%3x ", x);
            s += buf;
        }
        return s;
    };
    const std::string zero = row({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::string next = row({0x80, 0x17, 6, 5, 7, 3, 4, 0x80, 0x80, 0x67, 0x76, 0x75, 0x77, 0x73, 0x74, 0x80}) + zero +
                       zero + zero +  // 0xa0, 0x90, 0x80
                       row({0x80, 0x80, 0x80, 0x80, 0x80, 0x72, 0x71, 0x70, 0, 0, 0, 0, 0, 0, 0, 0}) +  // rank 8
                       row({0x80, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0, 0, 0, 0, 0, 0, 0, 0}) +  // rank 7
                       zero + zero + zero + zero +
                       row({0x80, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0, 0, 0, 0, 0, 0, 0}) +  // rank 2
                       row({0x80, 0x80, 0x80, 0x80, 0x80, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +           // rank 1
                       zero + zero + zero + zero + "\n";
    std::string prev = zero + zero + zero +
                       row({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +  // list_end's record
                       row({0x77, 0x76, 0x75, 0xbd, 0xbe, 0xbb, 0xba, 0xbc, 0, 0, 0, 0, 0, 0, 0, 0}) +
                       row({0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0xb9, 0, 0, 0, 0, 0, 0, 0, 0}) + zero + zero +
                       zero + zero + row({0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0xb1, 0, 0, 0, 0, 0, 0, 0, 0}) +
                       row({7, 6, 5, 0xb5, 0xb6, 0xb3, 0xb2, 0xb4, 0, 0, 0, 0, 0, 0, 0, 0}) + zero + zero + zero +
                       zero + "\n";
    EXPECT_EQ(capture_stdout(print_lists), "Next List ...\n" + next + "Prev List ...\n" + prev);
}
