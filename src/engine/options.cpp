#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine.h"

// The UCI identification and options. Hash keeps its old parser and answer;
// the options added beside it take a name of any words and a value.

int full_uci;
int move_overhead = default_move_overhead;

const char* reply_prefix() { return full_uci ? "info string " : ""; }

void uci_command() {
    uci_mode = 1;
    printf("id name %s %s \n", engine_name, engine_version);
    printf("id author Brannow\n");
    printf("option name Hash type spin default 8 min 4 max 128\n");
    printf("option name Ponder type check default true\n");
    printf("option name Full UCI type check default false\n");
    printf("option name Move Overhead type spin default %d min 0 max %d\n", default_move_overhead, max_move_overhead);
    printf("option name Threads type spin default 1 min 1 max 1\n");
    printf("option name Clear Hash type button\n");
    printf("option name MultiPV type spin default 1 min 1 max %d\n", max_lines);
    printf("option name UCI_LimitStrength type check default false\n");
    printf("option name UCI_Elo type spin default %d min %d max %d\n", default_level_elo, min_level_elo, max_level_elo);
    printf("uciok\n");
}

// Hash as it always was: a name that begins with the four letters, one
// separator, "value", one separator, the number.
static void hash_option(const char* name) {
    const size_t len = strlen(name);
    if (len < 10 || !equal_nocase(name + 5, "value", 5)) return;
    int value = len > 11 ? read_int(name + 11) : 0;
    int size = value == 1 ? 16 : value <= 3 ? 4 : value >= 256 ? 256 : value;
    if (!full_uci) printf("setting hash size to %d\n", size);  // a standard client expects no answer
    hash_resize(size);
}

enum option_id {
    opt_full_uci,
    opt_move_overhead,
    opt_threads,
    opt_clear_hash,
    opt_multipv,
    opt_limit_strength,
    opt_elo,
    opt_ponder,
};

static constexpr named<option_id> option_names[] = {
    {"Full UCI", opt_full_uci}, {"Move Overhead", opt_move_overhead},
    {"Threads", opt_threads},   {"Clear Hash", opt_clear_hash},
    {"MultiPV", opt_multipv},   {"UCI_LimitStrength", opt_limit_strength},
    {"UCI_Elo", opt_elo},       {"Ponder", opt_ponder},
};

// true, false, or -1 for anything else
static int check_value(const char* value) {
    if (equal_nocase(value, "true")) return 1;
    if (equal_nocase(value, "false")) return 0;
    return -1;
}

// Cuts trailing blanks and a carriage return off text.
static void trim_end(char* text) {
    for (char* end = text + strlen(text); end > text && (is_blank(end[-1]) || end[-1] == '\r');) *--end = '\0';
}

// Splits "NAME [value VALUE]" in place: the name's words, and the value
// without the blanks around it (empty when there is none).
static void split_option(char* text, char*& value) {
    value = text + strlen(text);
    for (char* p = text; *p; p++)
        if (is_blank(*p) && equal_nocase(p + 1, "value", 5) && (is_blank(p[6]) || p[6] == '\0')) {
            value = p + 6;
            *p = '\0';
            break;
        }
    while (is_blank(*value)) value++;
    trim_end(value);
    trim_end(text);
}

// True when the name is one of ours and was handled.
static bool named_option(const char* text) {
    char name[128];
    snprintf(name, sizeof name, "%s", text);
    char* value;
    split_option(name, value);
    for (const named<option_id>& o : option_names) {
        if (!equal_nocase(name, o.word)) continue;
        switch (o.id) {
            case opt_full_uci:
            case opt_limit_strength: {
                const int on = check_value(value);
                if (on < 0) printf("%s%s takes true or false, not: %s\n", reply_prefix(), o.word, value);
                else (o.id == opt_full_uci ? full_uci : limit_strength) = on;
                return true;
            }
            case opt_elo: level_elo = std::clamp(read_int(value), min_level_elo, max_level_elo); return true;
            case opt_move_overhead: move_overhead = std::clamp(read_int(value), 0, max_move_overhead); return true;
            case opt_threads: return true;  // one search thread, whatever is asked
            case opt_clear_hash: search_memory_clear(); return true;
            case opt_multipv: multi_pv = std::clamp(read_int(value), 1, max_lines); return true;
            // pondering follows go ponder; only a standard client is spared the old answer
            case opt_ponder: return full_uci;
        }
    }
    return false;
}

void setoption_command(char* args) {
    char word[128];
    if (!split_word(args, word, sizeof word) || !equal_nocase(word, "name")) return;
    const char* name = args;
    while (is_blank(*name)) name++;
    if (equal_nocase(name, "hash", 4)) hash_option(name);
    else if (!named_option(name)) printf("%sunsupported option: %s\n", reply_prefix(), name);
}
