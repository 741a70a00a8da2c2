// libFuzzer target: an input is a script of command lines for dispatch_command.
//
// The input is split at '\n'; each line is cut to 4095 bytes as read_line
// cuts it, and NUL bytes stay in the line as read_line would store them (the
// commands then see the text up to the first one). A last line without its
// line end is dispatched too: the engine would lose it, but its text is as
// worth testing as any other. Each line is dispatched from a heap copy of
// exactly its length plus the terminator, so a read past the end of the line
// shows up as a heap overflow (in the engine it would read stale text of
// older lines).
//
// Running the engine in-process needs a few changes to the script, made line
// by line just before the line is dispatched and kept as small as possible so
// that every parser still sees its odd input:
//   - a line whose first word is quit is dropped (quit ends the process);
//   - standard input is a pipe that never delivers, so the polls of a search
//     find nothing, and "ponder" and "infinite" in a go line get a capital
//     first letter (their wait for stop would block for ever);
//   - searches are kept short and deterministic: the first wtime and btime
//     numbers of a go line are cut to 1 ms and time_left to 1 before every
//     line, which with any movestogo allocates 0 ms, so a search stops at its
//     first poll (after 1024 nodes in the fuzz build, fuzz/run.sh's
//     FUZZ_POLL_NODES); think gets at most 0 seconds and hint
//     becomes think 0, with the same effect. The first depth number of a go
//     line and max_depth before every line are cut to 5: deep enough for null
//     move, internal iterative deepening and a search stopped by the clock,
//     while the poll bounds the work. bench, whose clock is ten seconds a
//     position, runs with max_depth cut to 1;
//   - a perft depth from 4 to 50 becomes 3, and one from 3 to 50 becomes 2
//     when a rough count of the moves of both sides says depth 3 would take
//     seconds (deeper numbers still get their refusal);
//   - setoption Hash values above 16 become 16;
//   - with Full UCI on, a go line gets " 0 nodes 3000" at the end of its
//     text (before a NUL, where go would not read it): a go there may have
//     no clock at all (a depth, a mate, nothing), and the node limit, the
//     last one given, ends every search, whatever else it reads. The 0 is
//     for a last keyword without its number, which would take "nodes" as
//     its number and leave 3000 a stray word.
// Numbers are cut only when they are too big: negative, missing and
// malformed ones reach the engine as they are.
//
// After every line the position must hold together: off_board margins,
// piece lists that match the board, a key equal to a fresh computation
// (unless the last setup stopped at a FEN error, which leaves the key at 0 on
// purpose), ply within its records. A command that only looks at the
// position or searches it must leave board, side, castling rights, en
// passant square, counters and key exactly as they were.
//
// Every input starts from a fresh engine state: the start position at ply 0,
// console mode, zeroed ply records and move buffers, a clean 4 MB table, so a
// crash reproduces from its input alone. State carried from line to line
// within an input is what the fuzzer is after.
//
// VELMOR_FUZZ_ECHO=1 prints each line as dispatched to standard error and
// keeps the engine's output on standard output (it goes to /dev/null
// otherwise); use it when replaying a crash.
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"
#include "support/engine_state.h"

namespace {

constexpr size_t line_limit = input_line_size - 1;
constexpr int go_depth_cap = 5;
constexpr int bench_depth_cap = 1;
constexpr int clock_cap = 1;
constexpr int perft_depth_cap = 3;
constexpr int hash_mb_cap = 16;
// Estimated leaves (moves x replies x moves) above which perft 3 becomes 2.
constexpr long perft3_leaf_budget = 300000;

bool echo;
bool key_trusted;  // the key matched the board after the last setup

void fuzz_reset() {
    reset_engine();
    key_trusted = true;
}

// The text part of a line: what the commands see, up to the first NUL.
size_t text_length(const std::string& line) { return strnlen(line.c_str(), line.size()); }

struct word_split {
    std::string word;  // first word; empty when the dispatcher ignores the line
    size_t args;       // where the argument text starts
};

// The same split as dispatch_command's: blanks, a word of at most 127
// characters, blanks, then the argument text, or the whole line when
// nothing follows the word.
word_split split_first_word(const std::string& line) {
    const size_t n = text_length(line);
    size_t p = 0;
    while (p < n && is_blank(line[p])) p++;
    size_t w = p;
    while (p < n && !is_blank(line[p])) p++;
    if (p == w || p - w > 127) return {"", 0};
    std::string word = line.substr(w, p - w);
    while (p < n && is_blank(line[p])) p++;
    return {word, p < n ? p : 0};
}

bool word_is(const std::string& word, const char* name) { return strcasecmp(word.c_str(), name) == 0; }

// Replaces the number that strtol reads at 'at' (its blanks and sign
// included) by cap when it is bigger than cap.
void cap_number_at(std::string& line, size_t at, long cap) {
    if (at >= text_length(line)) return;
    const char* start = line.c_str() + at;
    char* end;
    long v = strtol(start, &end, 10);
    if (end == start || v <= cap) return;
    line.replace(at, (size_t)(end - start), std::to_string(cap));
}

// The first occurrence of a go keyword (case significant), or npos.
size_t find_keyword(const std::string& line, const char* keyword) {
    const char* at = strstr(line.c_str(), keyword);
    return at ? (size_t)(at - line.c_str()) : std::string::npos;
}

// go reads a keyword's number one character after the keyword.
void cap_go_number(std::string& line, const char* keyword, long cap) {
    size_t k = find_keyword(line, keyword);
    if (k == std::string::npos) return;
    size_t after = k + strlen(keyword);
    if (after < text_length(line)) cap_number_at(line, after + 1, cap);
}

void defuse_go_word(std::string& line, const char* word) {
    for (size_t k; (k = find_keyword(line, word)) != std::string::npos;)
        line[k] = (char)toupper((unsigned char)line[k]);
}

// Rough count of the moves a side could have: enough to tell a perft 3 of
// a few thousand leaves from one of millions. Reads the board only.
long rough_mobility(int colour) {
    long n = 0;
    for (int s = 0; s < 128; s++) {
        if (!square_is_ok(s) || (board[s] >> 3) != colour) continue;
        const int kind = board[s] & 7;
        if (kind == PAWN) {
            n += relative_rank[colour][s] == 6 ? 12 : 4;  // promotions come in fours
            continue;
        }
        const int* dirs = piece_dirs[kind];
        const bool slides = kind == BISHOP || kind == ROOK || kind == QUEEN;
        for (int i = 0; dirs[i]; i++)
            for (int t = s + dirs[i]; square_is_ok(t) && (board[t] >> 3) != colour; t += dirs[i]) {
                n++;
                if (!slides || board[t] != empty) break;
            }
    }
    return n < 1 ? 1 : n;
}

void cap_perft_depth(std::string& line, size_t args) {
    // the depth as a saturating 64-bit number and as a wrapping "%d" would
    // read it: the line is rewritten when either names a deep perft
    const char* start = line.c_str() + args;
    char* end;
    long long typed = strtoll(start, &end, 10);
    if (end == start) return;
    int wrapped = 0;
    sscanf(start, "%d", &wrapped);
    long a = rough_mobility(side), b = rough_mobility(xside);
    int cap = a * b * a > perft3_leaf_budget ? perft_depth_cap - 1 : perft_depth_cap;
    auto deep = [&](long long d) { return d > cap && d <= perft_max_depth; };
    if (!deep(typed) && !deep(wrapped)) return;
    line.replace(args, (size_t)(end - start), std::to_string(cap));
}

// setoption name Hash value N: N is read eleven characters after the name.
void cap_hash_value(std::string& line, size_t args) {
    if (args == 0) return;  // nothing follows setoption: no name
    word_split name_word = split_first_word(line.substr(args));
    if (!word_is(name_word.word, "name") || name_word.args == 0) return;
    size_t name = args + name_word.args;
    if (strncasecmp(line.c_str() + name, "hash", 4) != 0) return;
    if (text_length(line) > name + 11) cap_number_at(line, name + 11, hash_mb_cap);
}

// Returns false for a line that must not be dispatched.
bool tame_line(std::string& line) {
    word_split w = split_first_word(line);
    if (w.word.empty()) return true;
    if (word_is(w.word, "quit")) return false;
    if (max_depth > go_depth_cap) max_depth = go_depth_cap;
    if (time_left > clock_cap) time_left = clock_cap;
    if (word_is(w.word, "go")) {
        if (full_uci) line.insert(text_length(line), " 0 nodes 3000");
        defuse_go_word(line, "ponder");
        defuse_go_word(line, "infinite");
        cap_go_number(line, "depth", go_depth_cap);
        cap_go_number(line, "wtime", clock_cap);
        cap_go_number(line, "btime", clock_cap);
    } else if (word_is(w.word, "think")) {
        cap_number_at(line, w.args, 0);
    } else if (word_is(w.word, "hint")) {
        line = "think 0";
    } else if (word_is(w.word, "bench")) {
        if (max_depth > bench_depth_cap) max_depth = bench_depth_cap;
    } else if (word_is(w.word, "perft")) {
        cap_perft_depth(line, w.args);
    } else if (word_is(w.word, "setoption")) {
        cap_hash_value(line, w.args);
    }
    return true;
}

// Commands that read or search the position but must not change it.
bool leaves_position(const std::string& word) {
    static const char* const words[] = {"uci",       "isready", "debug", "setoption", "ucinewgame", "go",    "stop",
                                        "ponderhit", "board",   "lists", "eval",      "hint",       "think", "perft",
                                        "attacks",   "hung",    "moves", "evasions",  "captures",   "test",  "explain"};
    for (const char* w : words)
        if (word_is(word, w)) return true;
    return false;
}

struct position_snapshot {
    uint8_t board_cells[256];
    int32_t castle, side, xside, enpassant, fifty, total_ply;
    uint64_t hash_key;
    bool operator==(const position_snapshot&) const = default;
};

position_snapshot snapshot() {
    position_snapshot s;
    memcpy(s.board_cells, position.board_cells, sizeof s.board_cells);
    s.castle = castle;
    s.side = side;
    s.xside = xside;
    s.enpassant = enpassant;
    s.fifty = fifty;
    s.total_ply = total_ply;
    s.hash_key = hash_key;
    return s;
}

[[noreturn]] void fail(const std::string& line, const char* what) {
    fflush(stdout);
    fprintf(stderr, "command_fuzz: %s\nafter the line: \"%s\"\n", what, line.c_str());
    abort();
}

void check_after(const std::string& line, const std::string& word, const position_snapshot& before) {
    if (ply < 0 || ply >= max_plies) fail(line, "ply outside its records");
    if (!velmor_test::position_is_ok_but_key()) fail(line, "board, margins or piece lists broken");
    const bool key_ok = hash_key == compute_key();
    if (word_is(word, "position") || word_is(word, "setboard") || word_is(word, "bench")) {
        key_trusted = key_ok;
        return;
    }
    if (key_trusted && !key_ok) fail(line, "key no longer matches the board");
    if (leaves_position(word) && !(snapshot() == before)) fail(line, "the command changed the position");
}

void dispatch_line(std::string line) {
    if (!tame_line(line)) return;
    const std::string word = split_first_word(line).word;
    const position_snapshot before = snapshot();
    if (echo) {
        fflush(stdout);
        fprintf(stderr, "> %s\n", line.c_str());
    }
    char* copy = (char*)malloc(line.size() + 1);
    memcpy(copy, line.data(), line.size());
    copy[line.size()] = '\0';
    dispatch_command(copy);
    free(copy);
    check_after(line, word, before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    echo = getenv("VELMOR_FUZZ_ECHO") != nullptr;
    if (!echo && !freopen("/dev/null", "w", stdout)) abort();
    velmor_test::quiet_stdin();
    init_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_reset();
    const char* text = (const char*)data;
    for (size_t start = 0; start < size;) {
        const char* nl = (const char*)memchr(text + start, '\n', size - start);
        const size_t end = nl ? (size_t)(nl - text) : size;
        dispatch_line(std::string(text + start, end - start < line_limit ? end - start : line_limit));
        start = end + 1;
    }
    if (echo) fflush(stdout);
    return 0;
}
