// Transposition table, move ordering, quiescence, alpha-beta, iterative deepening.
#pragma once

#include <cstdint>

#include "position/position.h"

// ---- what a search is asked ----
// Every way of asking (the two readings of go, bench, think, hint) fills one
// request; the search runs it from its own copy and leaves it unchanged.
inline constexpr int max_root_moves = 256;
inline constexpr int max_lines = 16;

// How the iterations are windowed and reported: think's (aspiration windows,
// a line per iteration from the third, a forced reply to check ends it) or
// the benchmark's (the open window, a line from the sixth).
enum class deepening { think, bench };

// A strength level's share of a search: its nodes, and how far below the
// best of its lines the move it plays may be (no margin: full strength).
struct level_plan {
    int elo = 0;  // seeds the choice, so that another level may choose another move
    int64_t nodes = 0;
    int margin = 0;
    int lines = 0;  // root lines searched for the choice; 0 or 1: one
};

struct search_request {
    int depth = 50;              // last iteration
    int64_t nodes = 0;           // stop on this count; 0: none
    int mate = 0;                // end once a mate in this many moves is proven for the mover; 0: none
    bool infinite = false;       // only stop ends it (its iterations done, it waits for stop)
    bool ponder = false;         // the clock waits for ponderhit (and a finished search for it or stop)
    bool timed = false;          // hard_deadline applies, unless infinite or not yet hit
    uint32_t hard_deadline = 0;  // clock reading at which the search stops
    bool soft = false;           // soft_deadline applies
    uint32_t soft_deadline = 0;  // no iteration starts at or after it
    // ms to the hard deadline from a ponderhit; negative: the deadlines
    // above stand. Set, a hit search also ends inside an iteration once past
    // soft_deadline with its best move settled: the pondering counted.
    int64_t hit_hard_ms = -1;
    int lines = 1;  // lines reported each iteration, best first (MultiPV)
    level_plan level;
    int root_count = 0;  // root moves searched (searchmoves); 0: every legal one
    int32_t root_only[max_root_moves] = {};
    deepening style = deepening::think;
    int carry_score = 0;       // reported when the first iteration is stopped before a root move returns
    bool steer_polls = false;  // polls fall on the node limit and come sooner as the deadline nears
    bool uci_output = false;   // info lines; else console lines and the statistics
    // Each printed line runs as far as the search knows: where the variation
    // stops short (a table cutoff), it goes on with the table's moves. The
    // ponder move is there whenever the best move leaves a legal reply.
    bool whole_lines = false;
};

struct search_result {
    int best, ponder;  // first two moves of the variation played; 0 where there is none
    int score;         // the last line's score
    int iterations;    // the one stopped, or depth + 1 when all were done
    int64_t nodes;
    bool quit;  // quit arrived during the search: the engine ends once it has answered
};

// ---- what the engine gives the search: the clock and the input ----
// Handed over once at start-up. The search calls it at its polls (every
// 8192 nodes, or sooner when steered) and when it reports, never per node.
struct search_host {
    uint32_t (*clock)();                   // milliseconds, wrapping at 32 bits
    bool (*line_waiting)(int timeout_ms);  // a whole line can be read; a negative timeout waits
    const char* (*next_line)();            // reads it; null for a line the engine refused
    void (*other_line)(const char* line);  // a line the search does not act on: isready, or any other
};
void attach_search_host(const search_host& host);
uint32_t search_clock();

// The iterations of a request, each reported as it completes.
search_result think(const search_request& request);
// The request of the last search (or begin_search), as the search holds it.
const search_request& current_request();
// think, then, for an infinite or unhit ponder search, the wait for stop or
// ponderhit: a request run to its end.
search_result run_search(const search_request& request);
// The wait alone, for a request with nothing to search (no legal move):
// an infinite or ponder one is answered only after stop or ponderhit, as
// a finished search is. True when quit came meanwhile.
bool hold_answer(const search_request& request);
// The request's limits and flags in force, polls scheduled from the node
// count as it stands: run_search's first step after reset_search, and a
// test's way to search or poll under a request.
void begin_search(const search_request& request);

// ---- the search in progress ----
extern int64_t nodes;            // alpha-beta, quiescence and root nodes of this search
extern int64_t next_poll;        // the count at which a node polls the clock and input
extern int stop_search;          // raised by a poll; every search level unwinds on it
extern uint32_t search_start;    // clock reading when the search began; times in the output count from it
extern uint32_t last_info_time;  // clock reading of the last progress line, across searches
inline constexpr int infinite_flag = 1;
inline constexpr int ponder_flag = 2;
extern int search_flags;  // infinite_flag | ponder_flag while the search waits for stop or ponderhit
// Reads the clock and the input; raises stop_search when the search must end.
void poll_search();
// Polls are due every poll_mask + 1 nodes. The fuzz targets build with a
// smaller interval: nearly all their searches end at the first poll, and
// 8192 instrumented nodes a search would be most of the time of an input.
#ifdef VELMOR_POLL_MASK
inline constexpr int64_t poll_mask = VELMOR_POLL_MASK;
#else
inline constexpr int64_t poll_mask = 8191;
#endif
static_assert((poll_mask & (poll_mask + 1)) == 0, "a poll interval is a power of two");
inline void poll_when_due() {
    if (nodes >= next_poll) poll_search();
}

// ---- transposition table ----
// 16 bytes: key halves, depth (quarter plies), score as searched, then
// move (bits 0-23) | bound (bits 24-25) | age (bits 26-31).
struct hash_entry {
    uint32_t key_low;
    uint32_t key_high;
    int16_t depth;
    int16_t score;
    uint32_t packed;
};
static_assert(sizeof(hash_entry) == 16);

inline constexpr int upper_bound = 1;
inline constexpr int lower_bound = 2;
inline constexpr int exact = 3;
inline constexpr int probe_miss = 0;
inline constexpr int probe_no_cutoff = 4;
inline constexpr int hash_mate_range = 32468;

extern hash_entry* hash_table;
extern uint64_t hash_entries;  // slot = full 64-bit key modulo this
extern uint64_t hash_mask;     // hash_entries - 1 where that count is a power of two, else 0
extern int hash_age;           // search generation, 0..63
// The slot of a key: the key modulo hash_entries, by a mask where one does it.
inline hash_entry* hash_slot(uint64_t key) { return hash_table + (hash_mask ? key & hash_mask : key % hash_entries); }
// Asks for a slot's cache line ahead of its probe.
inline void hash_prefetch(uint64_t key) { __builtin_prefetch(hash_slot(key)); }
// The start-up table: 4 MB of 16-byte entries, zeroed by hash_init.
inline constexpr uint64_t start_hash_entries = 262144;
void hash_init();
void hash_resize(int megabytes);
void hash_clear();  // every slot zeroed
void hash_next_age();
int hash_probe(int depth, int& alpha, int& beta, int& move_out, int& null_ok);
// The move stored for the current position, or 0; nothing else is read.
int hash_stored_move();
void hash_store(int depth, int score, int bound, int move);

// ---- move ordering ----
extern uint32_t history[2][128][128];
extern uint32_t max_hist;
// The scorers return the entry the first pick hands out, or -1 for none,
// so first_pick(what they returned) stands for the first pick_move().
int score_moves(int hash_move);
int score_captures();
int pick_move();
int take_move(int i);
inline int first_pick(int scored) { return scored >= 0 ? take_move(scored) : 0; }
void update_history(int move, int depth, int score);

// ---- searches ----
// Depths count quarter plies; extensions and reductions are fractions of a ply.
inline constexpr int one_ply = 4;
inline constexpr int half_ply = 2;
inline constexpr int three_quarter_ply = 3;
inline constexpr int max_search_ply = 50;
inline constexpr int mate_score = 32767;
inline constexpr int mate_display = 32567;
inline constexpr int mate_killer_range = 32667;

// Extensions granted and internal searches run, for the console statistics.
struct search_counters {
    int32_t check;    // moves that give check
    int32_t prom;     // queen promotions
    int32_t p7;       // pawn moves to the seventh rank
    int32_t single;   // the only reply to a check
    int32_t mt;       // moves after a null move that met a mate threat
    int32_t simple;   // captures into an ending with one piece left
    int32_t iid_cnt;  // internal iterative deepening searches
};
extern search_counters counters;

int quiesce(int alpha, int beta);
// quiesce() for a position the search has found no repetition in.
int quiesce_at_horizon(int alpha, int beta);
// quiesce_at_horizon() for a position reached by a null move.
int quiesce_after_null(int alpha, int beta);
int search(int depth, int alpha, int beta, int null_ok);

// ---- iterative deepening and the principal variation ----
extern int32_t pv[max_plies][max_plies + 1];
extern int32_t pv_length[max_plies];
// Length of row 0 as the last root improvement left it; the only trusted
// extent of the root variation (pv_length[0] is emptied every iteration).
extern int32_t root_pv_length;
extern int iter_depth;       // the iteration being searched, in plies
extern int root_moves;       // legal root moves searched in this iteration
extern int root_best_score;  // best root score of this iteration so far

// ---- strength levels (UCI_LimitStrength, UCI_Elo) ----
inline constexpr int min_level_elo = 800;
inline constexpr int max_level_elo = 1800;
inline constexpr int default_level_elo = 1500;
// A level's share of a search of the position at the root.
level_plan plan_level(int elo);
// Which of the root lines the level plays: one within its margin of the
// best, drawn with weights that fall with the loss, from a seed that is the
// position's key, so the same position at the same level plays the same.
// Reads the plan of the search that has just run.
int level_choice();

// ---- several best lines (MultiPV) ----
struct root_line {
    int32_t score;
    int32_t length;  // moves in pv
    int32_t pv[max_plies + 1];
};
extern int root_line_count;              // lines of the last completed iteration
extern root_line root_lines[max_lines];  // best first

// ---- the memory of the search layer ----
// A new search: nodes, stop, history, variation and counters cleared, the
// table's age advanced. Killers and the table stay.
void reset_search();
// A new game (ucinewgame with Full UCI, Clear Hash, a fixed-depth bench):
// the table, killers and history cleared and the table's age back to 0, so
// that its searches repeat exactly.
void new_game();
// Every global of the layer back to its start-up value, the 4 MB table
// included (for tests and fuzzers that run many sessions in one process).
void reset_search_layer();

int search_root(int depth, int alpha, int beta);
void update_pv(int move);
void print_pv(int score);
void print_line(int k);  // line k of the last complete iteration
void print_stats();
