// The command loop, the protocol and diagnostic commands, clock and input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/search.h"

inline constexpr const char* engine_name = "Velmor";
// The build passes the contents of the top-level VERSION file.
#ifndef VELMOR_VERSION
#error "VELMOR_VERSION is not defined: build with CMake, which reads it from VERSION"
#endif
inline constexpr const char* engine_version = VELMOR_VERSION;

// Start-up: the geometry and exchange tables, the 4 MB table, the start
// position, the search's clock and input. On a failed allocation it ends
// the program with status 1.
void init_engine();
// Every global back to its state right after init_engine (the tables built
// once stay): for tests, fuzzers and benchmarks that run many sessions in
// one process.
void reset_engine();

// A line is read whole, up to input_line_size - 1 characters (a game of
// the longest history the engine keeps is some 10000); a longer one is
// thrown away whole, never acted on in part.
inline constexpr int input_line_size = 1 << 20;
extern char input_line[input_line_size];

// Reads one line (the line end is not stored) and returns its length, or
// -1 for a line longer than size - 1 characters, read to its end and
// dropped. End of input ends the program with status 1.
int read_line(char* buffer, int size);
// The next line into input_line; false, with one line that says so, when
// it was too long.
bool read_command_line();
// 1 when a whole line (or the end of input) can be read without blocking.
// Waits up to timeout_ms for it; a negative timeout waits for ever.
int input_ready(int timeout_ms = 0);
// Hands the search the clock and this input, for its polls.
void attach_search_input();

// ---- what differs between systems (platform.cpp) ----
uint32_t get_ms();  // milliseconds, wrapping at 32 bits
// True when a read of standard input would not block (bytes waiting or its
// end), waiting up to timeout_ms for it; a negative timeout waits for ever.
bool stdin_wait(int timeout_ms);
// Reads what is waiting (blocking until something is), at most size bytes;
// 0 or less at the end of input. On Windows CR LF arrives as LF.
int stdin_read(char* buffer, int size);
// Standard output unbuffered, and on Windows in binary mode, so that the
// bytes written are the same on both systems.
void setup_stdio();
// Standard input becomes a pipe that never has data and never ends.
void stdin_never_ready();
// Standard output to the null device; returns what stdout_restore needs.
int stdout_to_null();
void stdout_restore(int saved);

void dispatch_command(char* line);

// ---- the protocol's state, and the options (options.cpp) ----
extern int uci_mode;  // set by "uci": protocol lines, else console lines
// Full UCI: each go stands alone and every limit it carries is honoured,
// with only standard lines in reply. Off, the engine is its old self.
extern int full_uci;
extern int move_overhead;   // ms kept back from every timed Full UCI move for the front end
extern int multi_pv;        // lines a search reports, 1..max_lines
extern int limit_strength;  // set: a go plays at level_elo
extern int level_elo;
// Every option back to its default.
void reset_options();
// What error lines of the protocol commands begin with: "info string " for a standard client.
const char* reply_prefix();
void uci_command();
void setoption_command(char* args);

// ---- the clock of a go, and the time it may think (timectl.cpp) ----
// The old reading's clock, carried from one go to the next: the mover's
// time from the last go that gave it, less what allocations took; the
// moves to the next control, set by every go; the last depth asked for.
extern int32_t time_left;
extern int32_t movestogo;
extern int max_depth;
// How a go's clock is turned into deadlines: the old reading's share of
// time_left, or a standard client's budget of the clock it sends.
enum class clock_rule { carried, standard };
struct go_clock {
    clock_rule rule;
    int64_t time, inc;  // standard: the side to move's; time -1 when the go carries none
    int64_t movetime;   // standard: -1 when not given
    int movestogo;      // standard: 0 when not given
};
// The deadlines of the request, and for a ponder search those a ponderhit
// sets. Carried: movestogo's or the game phase's share of time_left, which
// keeps what is left; console lines show it. Standard: a fixed time is the
// move time less the overhead; on a clock the share is an even part of what
// is left over the moves to the next control (25 in sudden death) plus three
// quarters of the increment; soft (no new iteration) is six tenths of it and
// hard three times it, neither more than half of what is left, or three
// quarters on the last move before a control; the overhead is kept back once
// for the move and once from what is left. No clock: the search is untimed.
void allocate_time(search_request& r, const go_clock& clock);
// The standard budget in ms, for allocate_time and its tests.
void standard_budget(const go_clock& clock, int64_t& soft, int64_t& hard);

// Command-level moves (move, a bare move) that undo may take back; any
// command that reuses the ply records or sets up a position clears it.
extern int undo_moves;

// A request with what every search of the engine shares: the output mode,
// MultiPV's lines.
search_request engine_request();
// Runs a request; a quit that arrived during it ends the program.
search_result search_or_quit(const search_request& r);

inline constexpr int bench_count = 10;
extern const char* const bench_positions[bench_count];
void bench();
inline constexpr int fixed_bench_depth = 9;
inline constexpr int max_bench_depth = 20;
void fixed_depth_bench(int depth);

// ---- command helpers shared by the command files ----
// The separators of a command line's words.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
int read_int(const char* text);  // strtol, clamped to int; no number gives 0
// Splits off the first blank-delimited word; the rest of the line, if any,
// is moved to the line's start. False for an empty line or an over-long word.
bool split_word(char* line, char* word, int word_size);
// Prints why the position cannot be searched and returns it, or null.
const char* unplayable_refusal();
// False (with a message) when a command-level move would outgrow the records.
bool command_move_room(const char* text);

// ---- diagnostic commands ----
void eval_command();
void think_command(int seconds);
void perft_command(const char* args);
void attacks_command();
void hung_command();
void moves_command();
void evasions_command();
void captures_command();
void move_command(const char* args);
void undo_command();
// explain [squares]: the evaluation step by step and part by part (explain.cpp)
void explain_command(const char* args);
