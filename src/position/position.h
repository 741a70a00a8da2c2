// The position: 0x88 board with piece lists, keys, make/unmake, setup, move text.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

// Squares: square = rank * 16 + file (a1 = 0, h1 = 7, a8 = 112, h8 = 119);
// s is on the board when (s & 0x88) == 0.
inline constexpr bool square_is_ok(int s) { return (s & ~0x77) == 0; }
// clang-format off
enum named_square : int {
    a1 = 0x00, b1, c1, d1, e1, f1, g1, h1,
    a2 = 0x10, b2, c2, d2, e2, f2, g2, h2,
    a3 = 0x20, b3, c3, d3, e3, f3, g3, h3,
    a4 = 0x30, b4, c4, d4, e4, f4, g4, h4,
    a5 = 0x40, b5, c5, d5, e5, f5, g5, h5,
    a6 = 0x50, b6, c6, d6, e6, f6, g6, h6,
    a7 = 0x60, b7, c7, d7, e7, f7, g7, h7,
    a8 = 0x70, b8, c8, d8, e8, f8, g8, h8,
};
// clang-format on

// Piece codes: white 1..6, black = white + 8. Colour of any cell = value >> 3
// (0 white, 1 black, 2 empty, 4 off board), so an enemy test never passes on
// an empty or off-board cell.
enum piece_kind : int { PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };
inline constexpr int piece_of(int kind, int c) { return kind | (c << 3); }
inline constexpr int white_pawn = 1, white_knight = 2, white_bishop = 3, white_rook = 4, white_queen = 5,
                     white_king = 6;
inline constexpr int black_pawn = 9, black_knight = 10, black_bishop = 11, black_rook = 12, black_queen = 13,
                     black_king = 14;
static_assert(piece_of(PAWN, 1) == black_pawn && piece_of(KING, 0) == white_king);
// Whether a cell holds a piece of colour c: value >> 3 == c, tested in one
// mask that keeps the colour bits (a shift leaves a byte to widen).
inline constexpr bool of_colour(int v, int c) { return (v & 0xf8) == c << 3; }
inline constexpr int empty = 16;
inline constexpr int off_board = 32;
inline constexpr int no_ep_square = 192;
inline constexpr int list_end = 128;

// Move word: to bits 0-7, from bits 8-15, one-hot promotion bits 16-19
// (knight, bishop, rook, queen), then the flags below; 0 is "no move".
inline constexpr int promo_knight = 0x10000;
inline constexpr int promo_bishop = 0x20000;
inline constexpr int promo_rook = 0x40000;
inline constexpr int promo_queen = 0x80000;
inline constexpr int promo_mask = 0xf0000;
inline constexpr int move_capture = 0x100000;
inline constexpr int move_ep = 0x200000;
inline constexpr int move_pawn = 0x400000;
inline constexpr int move_castle = 0x800000;

inline constexpr int move_to(int m) { return m & 255; }
inline constexpr int move_from(int m) { return (m >> 8) & 255; }
// Promotion bits -> piece kind, indexed by (m >> 16) & 15.
inline constexpr int promo_kind[16] = {0, KNIGHT, BISHOP, 0, ROOK, 0, 0, 0, QUEEN, 0, 0, 0, 0, 0, 0, 0};

// clang-format off
inline constexpr int piece_value[18] = {0, 100, 330, 330, 530, 1050, 10000, 0, 0,
                                        100, 330, 330, 530, 1050, 10000, 0, 0, 0};
// clang-format on

// Castling rights, as the FEN letters K, Q, k, q.
inline constexpr int castle_white_king = 1;
inline constexpr int castle_white_queen = 2;
inline constexpr int castle_black_king = 4;
inline constexpr int castle_black_queen = 8;
inline constexpr int castle_white = castle_white_king | castle_white_queen;
inline constexpr int castle_black = castle_black_king | castle_black_queen;
// The four castlings, by colour and wing: the right, the king's move and the
// rook's. The squares between the king and the rook must be empty, and the
// king passes over the rook's to-square.
struct castling_rule {
    int right, king_from, king_to, rook_from, rook_to;
};
inline constexpr int king_side = 0, queen_side = 1;
inline constexpr castling_rule castling_rules[2][2] = {
    {{castle_white_king, e1, g1, h1, f1}, {castle_white_queen, e1, c1, a1, d1}},
    {{castle_black_king, e8, g8, h8, f8}, {castle_black_queen, e8, c8, a8, d8}}};

// The fields a move changes besides the board and lists: make_move saves
// them whole in its ply record, and unmake_move copies them back at once.
struct game_state {
    int32_t castle;  // castle_* bits below
    int32_t side;
    int32_t xside;
    int32_t enpassant;  // square passed by a double step, or no_ep_square
    int32_t fifty;
    int32_t total_ply;  // half-moves since setup; indexes game_history
    uint64_t hash_key;  // pieces, castle and side; not the e.p. square
    uint64_t pawn_key;  // the pawns' part of the piece keys alone
};

struct position_t : game_state {
    alignas(64) uint8_t board_cells[256];  // board[-64..191]; margins and 0x88 holes hold off_board
    uint8_t next_cells[256];               // link records for index -64..191: next ...
    uint8_t prev_cells[256];               // ... and prev; heads at 0xb0 | code
};
extern position_t position;

inline constexpr uint8_t* board = position.board_cells + 64;
inline constexpr uint8_t* next_list = position.next_cells + 64;
inline constexpr uint8_t* prev_list = position.prev_cells + 64;
inline constexpr int32_t& castle = position.castle;
inline constexpr int32_t& side = position.side;
inline constexpr int32_t& xside = position.xside;
inline constexpr int32_t& enpassant = position.enpassant;
inline constexpr int32_t& fifty = position.fifty;
inline constexpr int32_t& total_ply = position.total_ply;
inline constexpr uint64_t& hash_key = position.hash_key;
inline constexpr uint64_t& pawn_key = position.pawn_key;

inline int king_square(int c) { return next_list[0xb6 | (c << 3)]; }

// The links are read before any is written (docs/design.md, "Reads before
// stores").
inline void list_insert(int s, int p) {
    assert(square_is_ok(s) && p >= 1 && p <= 14);
    const int h = 0xb0 | p, n = next_list[h];
    next_list[s] = (uint8_t)n;
    prev_list[s] = (uint8_t)h;
    prev_list[n] = (uint8_t)s;
    next_list[h] = (uint8_t)s;
}

inline void list_remove(int s) {
    assert(square_is_ok(s));
    const int n = next_list[s], p = prev_list[s];
    next_list[p] = (uint8_t)n;
    prev_list[n] = (uint8_t)p;
    next_list[s] = 0;
    prev_list[s] = 0;
}

inline void list_move(int from, int to) {
    assert(square_is_ok(from) && square_is_ok(to));
    const int n = next_list[from], p = prev_list[from];
    next_list[to] = (uint8_t)n;
    prev_list[to] = (uint8_t)p;
    next_list[p] = (uint8_t)to;
    prev_list[n] = (uint8_t)to;
    next_list[from] = 0;
    prev_list[from] = 0;
}

// ---- per-ply records and the shared move buffer ----

inline constexpr int max_plies = 60;
// Generation may start while a ply's list begins at or below this entry; one
// generation of a playable position writes far fewer than move_list_slack moves.
inline constexpr int move_list_size = 2048;
inline constexpr int move_list_slack = 512;
inline constexpr int game_history_size = 2048;
// Moves typed at the command level stop here, leaving room for a search path.
inline constexpr int command_history_limit = game_history_size - 64;
inline constexpr int command_ply_limit = max_plies - 2;

struct move_entry {
    int32_t move;
    int32_t score;
};

// 128 bytes: a record's address is ply shifted, with no multiply.
struct alignas(128) ply_record {
    int32_t material;  // all pieces but kings, by piece_value
    int32_t extension;
    int32_t pawns[2], knights[2], bishops[2], rooks[2], queens[2], pieces[2];
    int32_t killer1, killer2, mate_killer;
    int32_t moves_start;  // index into move_list
    int32_t moves_last;   // last live entry, kept by move ordering
    int32_t pick_bound;   // no live entry scores more: the last pick's score, or the scorer's best
    int32_t captured;     // board value on the captured square; empty if none; 0 for null
    int32_t eval;         // what the last evaluation at this ply returned
    game_state saved;     // before the move made from this ply
};
static_assert(sizeof(ply_record) == 128);

struct history_entry {
    int32_t move;
    uint64_t key;
};

extern int ply;  // index of the current ply_info record
extern std::array<ply_record, max_plies> ply_info;
extern std::array<move_entry, move_list_size + move_list_slack> move_list;
extern std::array<history_entry, game_history_size> game_history;

inline bool move_room_ok() { return ply_info[ply].moves_start <= move_list_size; }
// The move that led to this ply was a null move (in a search, where every
// ply above 0 is reached by a move made).
inline bool reached_by_null_move() { return ply > 0 && ply_info[ply - 1].captured == 0; }

// ---- keys ----
extern const uint64_t side_key;
extern const std::array<uint64_t, 16> castle_keys;
extern const std::array<uint64_t, 15 * 128> piece_keys;
uint64_t compute_key();
uint64_t compute_pawn_key();
// The material figure of a ply record: every piece but the kings, by piece_value.
int compute_material();

// ---- setup ----
extern const char start_fen[];
void clear_position();
// -1 for a bad board character or too many squares in a rank, with the line
// "FEN error " after error_prefix (what a standard client's messages begin with).
int setup_fen(const char* text, const char* error_prefix = "");
// Every global of the layer back to its start-up value: ply 0, empty
// records, buffer and history (setup_fen then sets up a position).
void reset_position_layer();

// ---- make / unmake ----
void make_move(int m);
void unmake_move(int m);
void make_null_move();
void unmake_null_move();

// ---- move text (parse_move, which needs the generator, is in movegen) ----
const char* move_text(int m);
// The first n characters (all when n is not given) agree, ASCII letters
// compared without regard to case, as strncasecmp does in the C locale:
// how command words are matched, by the commands and by a search's input.
bool equal_nocase(const char* a, const char* b, size_t n = SIZE_MAX);

// ---- repetition ----
int is_repetition();

// ---- diagnostics ----
void print_board();
void print_lists();
// Recomputes keys, lists and king squares from the board (self-check). The
// key may differ from a fresh computation by key_drift: a refused FEN leaves
// a key of 0, and moves made from there keep that difference.
bool position_is_ok(uint64_t key_drift = 0);
// Debug builds check the position after every make, unmake and null move:
// the drift before the move is what the key may differ by after it.
#ifdef NDEBUG
inline uint64_t debug_key_drift() { return 0; }
#else
inline uint64_t debug_key_drift() { return hash_key ^ compute_key(); }
#endif
