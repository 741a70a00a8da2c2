// Transposition table, move ordering, quiescence, alpha-beta, iterative deepening.
#pragma once

#include <cstdint>

#include "position/position.h"

// ---- search control: set by the engine's commands, read while searching ----
extern int64_t nodes;            // alpha-beta, quiescence and root nodes of this search
extern int stop_search;          // raised by polling; every search level unwinds on it
extern uint32_t stop_time;       // clock reading at which a timed search stops
extern uint32_t search_start;    // clock reading when the search began; times in the output count from it
extern uint32_t last_info_time;  // clock reading of the last progress line
extern int search_flags;         // infinite_flag | ponder_flag; both clear for a timed search
extern int32_t time_left;        // the mover's clock from go, less what the allocation took
extern int32_t movestogo;        // moves to the next time control from go; 0 if not given
extern int uci_mode;             // set by "uci"; chooses protocol or console output
inline constexpr int infinite_flag = 1;
inline constexpr int ponder_flag = 2;
inline constexpr int untimed_flag = 4;  // no clock: the search ends on its own limits or on stop

// ---- limits only a standalone go sets (the Full UCI option); all zero otherwise ----
inline constexpr int max_root_moves = 256;
struct search_limits {
    int64_t nodes;      // stop once this many nodes are searched; 0: none
    int64_t node_bias;  // what nodes counts beyond the nodes searched: see steer_polls
    // Set: each poll chooses when the next comes, by moving the counter and
    // its bias on together, so that a node limit falls on a poll and a short
    // clock is read often. The test at every node stays the same.
    int steer_polls;
    int mate;            // stop once a mate in this many moves is proven for the side to move; 0: none
    int soft;            // set: no new iteration starts at or after soft_time
    uint32_t soft_time;  // clock reading
    int root_count;      // root moves kept (searchmoves); 0: all of them
    int32_t root_only[max_root_moves];
    int lines;   // root lines to search for a strength level's choice; 0 or 1: one
    int margin;  // a level plays one of them at most this many centipawns below the best
};
extern search_limits limits;
// Nodes of this search as reported: the counter less its bias.
inline int64_t searched_nodes() { return nodes - limits.node_bias; }
// The search's one upward hook, provided by the engine layer: the millisecond
// clock, and the poll of clock and input every 8192 nodes.
uint32_t get_ms();
void poll_search();
// Sets the counter of a search whose polls are steered for its first poll.
void steer_first_poll();
// A node count with these bits clear polls. The fuzz targets build with a
// smaller interval: nearly all their searches end at the first poll, and
// 8192 instrumented nodes a search would be most of the time of an input.
#ifdef VELMOR_POLL_MASK
inline constexpr int64_t poll_mask = VELMOR_POLL_MASK;
#else
inline constexpr int64_t poll_mask = 8191;
#endif
static_assert((poll_mask & (poll_mask + 1)) == 0, "a poll interval is a power of two");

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
void hash_init();
void hash_reset();  // back to the start-up table: 4 MB, cleared, age 0
void hash_resize(int megabytes);
void hash_clear();
void hash_next_age();
int hash_probe(int depth, int& alpha, int& beta, int& move_out, int& null_ok);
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
int search(int depth, int alpha, int beta, int null_ok);

// ---- iterative deepening and the principal variation ----
extern int32_t pv[max_plies][max_plies + 1];
extern int32_t pv_length[max_plies];
// Length of row 0 as the last root improvement left it; the only trusted
// extent of the root variation (pv_length[0] is emptied every iteration).
extern int32_t root_pv_length;
extern int iter_depth;       // the iteration being searched, in plies
extern int max_depth;        // iteration limit; go depth sets it for later searches too, 50 at start
extern int root_moves;       // legal root moves searched in this iteration
extern int root_best_score;  // best root score of this iteration so far

// ---- strength levels (UCI_LimitStrength, UCI_Elo) ----
inline constexpr int min_level_elo = 800;
inline constexpr int max_level_elo = 1800;
inline constexpr int default_level_elo = 1500;
extern int limit_strength;  // set: go plays at level_elo
extern int level_elo;
// The level's share of the limits of the next search, for the position at the root.
void plan_level();
// Which of the root lines the level plays: one within its margin of the
// best, drawn with weights that fall with the loss, from a seed that is the
// position's key, so the same position at the same level plays the same.
int level_choice();

// ---- several best lines (MultiPV) ----
inline constexpr int max_lines = 16;
struct root_line {
    int32_t score;
    int32_t length;  // moves in pv
    int32_t pv[max_plies + 1];
};
extern int multi_pv;                     // lines wanted, 1..max_lines
extern int root_line_count;              // lines of the last completed iteration
extern root_line root_lines[max_lines];  // best first
extern int excluded_count;               // root moves left out: those of the lines found before
extern int32_t excluded_moves[max_lines];

void reset_search();
// The table, killers and history cleared, the table's age back to 0: what a
// new game or Clear Hash starts from, so that its searches repeat exactly.
void search_memory_clear();
// Every search-layer global but the table back to its start-up value.
void search_state_clear();
void think();
// The bench command's iterations for one position, open window at every
// depth until max_depth or the clock; returns the depth count bench sums.
// final_score carries over when the first iteration is stopped.
int bench_iterations(int& final_score);
int search_root(int depth, int alpha, int beta);
void update_pv(int move);
void print_pv(int score);
void print_line(int k);  // line k of the last complete iteration
void print_stats();
