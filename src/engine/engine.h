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
// position. On a failed allocation it ends the program with status 1.
void init_engine();
// Every global back to its state right after init_engine (the tables built
// once stay): for tests, fuzzers and benchmarks that run many sessions in
// one process.
void reset_engine();

inline constexpr int input_line_size = 4096;
extern char input_line[input_line_size];

// Reads one line (the line end is not stored; a longer line is cut to
// size - 1 characters and the rest thrown away). End of input ends the
// program with status 1.
int read_line(char* buffer, int size);
// 1 when a whole line (or the end of input) can be read without blocking.
// Waits up to timeout_ms for it; a negative timeout waits for ever.
int input_ready(int timeout_ms = 0);
int handle_search_input();

// ---- what differs between systems (platform.cpp) ----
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
void print_nodes_info();
void allocate_time();

void dispatch_command(char* line);

// ---- options (options.cpp) ----
// Full UCI: each go stands alone and every limit it carries is honoured,
// with only standard lines in reply. Off, the engine is its old self.
extern int full_uci;
extern int move_overhead;  // ms kept back from every timed Full UCI move for the front end
inline constexpr int default_move_overhead = 10;
inline constexpr int max_move_overhead = 5000;
// What error lines of the protocol commands begin with: "info string " for a standard client.
const char* reply_prefix();
void uci_command();
void setoption_command(char* args);

// ---- a standalone go (Full UCI): its clock, parsed ----
struct go_clock {
    int64_t time, inc;  // the side to move's; time -1 when the go carries none
    int64_t movetime;   // -1 when not given
    int movestogo;      // 0 when not given
};
// The milliseconds a standalone go may think: soft, after which no new
// iteration starts, and hard, where the search stops. A fixed time is the
// move time less the overhead. On a clock the share is an even part of what
// is left over the moves to the next control (25 in sudden death) plus three
// quarters of the increment; soft is six tenths of it and hard three times
// it; neither takes more than half of what is left, or three quarters on the
// last move before a control. The overhead is kept back once for the move
// and once from what is left.
void full_uci_budget(const go_clock& clock, int64_t& soft, int64_t& hard);
// Sets stop_time, and the soft limit for new iterations, from the clock
// (or marks the search untimed when there is none); keeps the budget so that
// a ponder search can start it again at ponderhit.
void allocate_full_uci_time(const go_clock& clock);

// Command-level moves (move, a bare move) that undo may take back; any
// command that reuses the ply records or sets up a position clears it.
extern int undo_moves;

inline constexpr int bench_count = 10;
extern const char* const bench_positions[bench_count];
void bench();
inline constexpr int fixed_bench_depth = 9;
void fixed_depth_bench(int depth);

// ---- command helpers shared by the command files ----
// A row of a lookup table of words (commands, option names) and what they name.
template <class Id>
struct named {
    const char* word;
    Id id;
};
// The separators of a command line's words.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
int read_int(const char* text);  // strtol, clamped to int; no number gives 0
// The first n characters (all when n is not given) agree, ASCII letters
// compared without regard to case, as strncasecmp does in the C locale.
bool equal_nocase(const char* a, const char* b, size_t n = SIZE_MAX);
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
