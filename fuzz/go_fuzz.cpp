// libFuzzer target: the go and setoption argument parsers, the clock
// arithmetic behind them and the input read during a search, with clocks,
// move counts and depths at any value, the extremes included.
//
// An input is a script of lines. Lines whose first word is go, setoption,
// position, ucinewgame, uci or isready are dispatched as the command loop
// would; the lines after a go, up to the next such command, are what the GUI
// sends during that search: they wait on standard input when the go starts,
// followed by a stop, so that every search (infinite, pondering, or timed on
// a clock of 2^31 ms) ends once it has read them, one a poll. Lines after the
// first 16 of a search are dropped, or long inputs of them would spend the
// fuzzer's time searching; so is a line beginning with quit (quit ends the
// process). The clock, movestogo and depth numbers reach the engine as
// written; a Hash value above 4 becomes 4, since clearing a larger table
// would be most of the time of an input, and one of 256 MB takes seconds
// under the sanitizers (the parse around the number is the same).
// Each line is dispatched from a heap copy of exactly its length, so a read
// past its end is a heap overflow.
//
// After every go:
//   - the search is over: no infinite or ponder flag left;
//   - the clock it used is the mover's wtime or btime of the line, or the one
//     the previous go left; what it allocated is that clock minus what is
//     left of it, never below 0 or above the clock (nothing when the clock is
//     empty or negative), and the deadline is the clock reading at the go plus
//     that allocation; a refused position allocates nothing;
// after every setoption: the table has its old size or 4 to 256 MB, and its
// last slot can be written.
// With Full UCI on (the fuzzer may set it), a go stands alone instead: it
// leaves the old mode's clock, move count and depth as they were, leaves no
// flag behind, and never searches past a node limit it was given.
//
// Every input starts from reset_engine(), with the input buffer drained.
// VELMOR_FUZZ_ECHO=1 prints each line on standard error and keeps the
// engine's output on standard output.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/engine.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

namespace {

constexpr size_t line_limit = input_line_size - 1;
constexpr int during_limit = 16;  // lines sent to one search

bool echo;
int stdin_writer = -1;  // write end of the pipe that is standard input

// The first word of a line, as the dispatcher splits it (NUL ends the text).
std::string first_word(const std::string& line) {
    const char* p = line.c_str();
    while (is_blank(*p)) p++;
    const char* w = p;
    while (*p && !is_blank(*p)) p++;
    return std::string(w, (size_t)(p - w));
}

bool is_command(const std::string& word) {
    for (const char* c : {"go", "setoption", "position", "ucinewgame", "uci", "isready"})
        if (strcasecmp(word.c_str(), c) == 0) return true;
    return false;
}

// Drops every line left waiting on standard input after a search.
void drain_input() {
    while (input_ready(0)) read_line(input_line, input_line_size);
}

[[noreturn]] void fail(const std::string& line, const char* what) {
    fflush(stdout);
    fprintf(stderr, "go_fuzz: %s\nafter the line: \"%s\"\n", what, line.c_str());
    abort();
}

// What go_command reads as its argument text: the rest after the word, or
// the whole line when nothing follows it.
const char* go_arguments(const std::string& line) {
    const char* p = line.c_str();
    while (is_blank(*p)) p++;
    while (*p && !is_blank(*p)) p++;
    while (is_blank(*p)) p++;
    return *p ? p : line.c_str();
}

// The clock a go line hands the search: the mover's keyword, else the old one.
int64_t clock_for(const std::string& line, int64_t old) {
    const char* key = side == 0 ? "wtime" : "btime";
    const char* k = strstr(go_arguments(line), key);
    if (!k) return old;
    return k[5] ? read_int(k + 6) : 0;
}

// Dispatches a copy of line of exactly its length plus the terminator.
void dispatch_copy(const std::string& line) {
    char* copy = (char*)malloc(line.size() + 1);
    memcpy(copy, line.data(), line.size());
    copy[line.size()] = '\0';
    dispatch_command(copy);
    free(copy);
}

// The Hash value is read six characters after the first "value" of a line.
std::string cap_hash_value(std::string line) {
    const char* v = strcasestr(line.c_str(), "value");
    if (!v || !v[5]) return line;
    const size_t at = (size_t)(v - line.c_str()) + 6;
    char* end;
    const long n = strtol(line.c_str() + at, &end, 10);
    if (n > 4) line.replace(at, (size_t)(end - (line.c_str() + at)), "4");
    return line;
}

// The number after the last "nodes" word of a standalone go, 0 for none.
int64_t node_limit_of(const std::string& line) {
    int64_t limit = 0;
    const char* p = go_arguments(line);
    for (;;) {
        while (is_blank(*p)) p++;
        if (!*p) return limit;
        const char* w = p;
        while (*p && !is_blank(*p)) p++;
        if (p - w == 5 && strncmp(w, "nodes", 5) == 0) {
            while (is_blank(*p)) p++;
            limit = strtoll(p, nullptr, 10);
        }
    }
}

void run_standalone_go(const std::string& line) {
    const int64_t old_time_left = time_left, old_movestogo = movestogo, old_depth = max_depth;
    // a refused position searches nothing, and nodes keeps the last search's count
    const int64_t limit = limit_strength || position_unplayable() ? 0 : node_limit_of(line);
    dispatch_copy(line);
    drain_input();
    if (search_flags) fail(line, "a standalone go left search flags behind");
    if (time_left != old_time_left || movestogo != old_movestogo || max_depth != old_depth)
        fail(line, "a standalone go changed the carried clock or depth");
    if (limit > 0 && nodes > limit) fail(line, "searched past its node limit");
}

void run_go(const std::string& line, const std::string& during) {
    // what the GUI sent during the search, and the stop that ends it
    const std::string pending = during + "stop\n";
    if (write(stdin_writer, pending.data(), pending.size()) != (ssize_t)pending.size()) abort();
    if (full_uci) {
        run_standalone_go(line);
        return;
    }

    const int64_t clock = clock_for(line, time_left);
    const bool refused = position_unplayable() != nullptr;
    const uint32_t old_stop = current_request().hard_deadline;
    const uint32_t before = get_ms();
    dispatch_copy(line);
    const uint32_t after = get_ms();
    drain_input();

    if (search_flags & (infinite_flag | ponder_flag)) fail(line, "go returned with a search still on");
    const int64_t allocation = clock - time_left;
    if (refused) {
        if (allocation != 0 || current_request().hard_deadline != old_stop) fail(line, "a refused go allocated time");
        return;
    }
    if (allocation < 0) fail(line, "the clock grew");
    if (allocation > (clock > 0 ? clock : 0)) fail(line, "more time allocated than the clock holds");
    const uint32_t start = current_request().hard_deadline - (uint32_t)allocation;  // the clock reading at the go
    if ((int32_t)(start - before) < 0 || (int32_t)(after - start) < 0)
        fail(line, "the deadline is not the go time plus the allocation");
}

void run_setoption(const std::string& line) {
    const uint64_t old_entries = hash_entries;
    dispatch_copy(cap_hash_value(line));
    if (hash_entries != old_entries) {
        const uint64_t mb = (hash_entries + 2) / 65536;
        if ((hash_entries + 2) % 65536 != 0 || mb < 4 || mb > 256) fail(line, "a table size out of 4 to 256 MB");
    }
    hash_table[hash_entries - 1] = hash_entry{};
}

void dispatch_line(const std::string& line, const std::string& during) {
    if (echo) {
        fflush(stdout);
        fprintf(stderr, "> %s\n", line.c_str());
        if (!during.empty()) fprintf(stderr, "  (during the search) %s", during.c_str());
    }
    const std::string word = first_word(line);
    if (strcasecmp(word.c_str(), "go") == 0) {
        run_go(line, during);
    } else if (strcasecmp(word.c_str(), "setoption") == 0) {
        run_setoption(line);
    } else {
        dispatch_copy(line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    echo = getenv("VELMOR_FUZZ_ECHO") != nullptr;
    if (!echo && !freopen("/dev/null", "w", stdout)) abort();
    int fds[2];
    if (pipe(fds) != 0) abort();
    dup2(fds[0], 0);
    close(fds[0]);
    stdin_writer = fds[1];
    init_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    drain_input();
    reset_engine();
    std::vector<std::string> lines;
    const char* text = (const char*)data;
    for (size_t start = 0; start < size;) {
        const char* nl = (const char*)memchr(text + start, '\n', size - start);
        const size_t end = nl ? (size_t)(nl - text) : size;
        lines.emplace_back(text + start, end - start < line_limit ? end - start : line_limit);
        start = end + 1;
    }
    for (size_t i = 0; i < lines.size();) {
        const std::string& line = lines[i++];
        if (!is_command(first_word(line))) continue;  // not after a go: dropped
        std::string during;
        int read_during = 0;
        if (strcasecmp(first_word(line).c_str(), "go") == 0)
            for (; i < lines.size() && !is_command(first_word(lines[i])); i++)
                if (strncasecmp(lines[i].c_str(), "quit", 4) != 0 && ++read_during <= during_limit)
                    during += lines[i] + "\n";
        dispatch_line(line, during);
    }
    if (echo) fflush(stdout);
    return 0;
}
