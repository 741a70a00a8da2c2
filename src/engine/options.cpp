#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine.h"

// The UCI identification and the options: one row an option, from which
// uci prints and setoption reads.

int uci_mode;
int full_uci;
int move_overhead;
int multi_pv;
int limit_strength;
int level_elo;

const char* reply_prefix() { return full_uci ? "info string " : ""; }

enum class option_type { check, spin, button };

// What a row may have beyond its type and value.
enum option_quirk : unsigned {
    // Hash's old parser: any name that begins with the four letters, and the
    // row reads the whole text from the name on
    reads_whole_text = 1,
    // refused as unsupported unless Full UCI is on
    full_uci_only = 2,
};

struct option_row {
    const char* name;
    option_type type;
    int* value;                        // what a check or spin sets, clamped to min..max; null: the row's action alone
    int initial, min, max;             // the default (announced, and set by reset_options) and the range
    void (*action)(const char* text);  // after the value is set; a button's press
    unsigned quirks;
};

// Hash as it always was: announced 8 in 4..128, though the table starts at
// 4 MB; one separator, "value", one separator, the number, clamped to 4..256
// with 1 giving 16.
static void set_hash(const char* name) {
    const size_t len = strlen(name);
    if (len < 10 || !equal_nocase(name + 5, "value", 5)) return;
    int value = len > 11 ? read_int(name + 11) : 0;
    int size = value == 1 ? 16 : value <= 3 ? 4 : value >= 256 ? 256 : value;
    if (!full_uci) printf("setting hash size to %d\n", size);  // a standard client expects no answer
    hash_resize(size);
}

static void clear_hash(const char*) { new_game(); }

// clang-format off
static constexpr option_row options[] = {
    {"Hash", option_type::spin, nullptr, 8, 4, 128, set_hash, reads_whole_text},
    // pondering follows go ponder; only a standard client is spared the old answer
    {"Ponder", option_type::check, nullptr, 1, 0, 1, nullptr, full_uci_only},
    {"Full UCI", option_type::check, &full_uci, 0, 0, 1, nullptr, 0},
    {"Move Overhead", option_type::spin, &move_overhead, 10, 0, 5000, nullptr, 0},
    {"Threads", option_type::spin, nullptr, 1, 1, 1, nullptr, 0},  // one search thread, whatever is asked
    {"Clear Hash", option_type::button, nullptr, 0, 0, 0, clear_hash, 0},
    {"MultiPV", option_type::spin, &multi_pv, 1, 1, max_lines, nullptr, 0},
    {"UCI_LimitStrength", option_type::check, &limit_strength, 0, 0, 1, nullptr, 0},
    {"UCI_Elo", option_type::spin, &level_elo, default_level_elo, min_level_elo, max_level_elo, nullptr, 0},
};
// clang-format on

void reset_options() {
    for (const option_row& o : options)
        if (o.value) *o.value = o.initial;
}

void uci_command() {
    uci_mode = 1;
    printf("id name %s %s \n", engine_name, engine_version);
    printf("id author Brannow\n");
    for (const option_row& o : options) {
        printf("option name %s type ", o.name);
        switch (o.type) {
            case option_type::check: printf("check default %s\n", o.initial ? "true" : "false"); break;
            case option_type::spin: printf("spin default %d min %d max %d\n", o.initial, o.min, o.max); break;
            case option_type::button: printf("button\n"); break;
        }
    }
    printf("uciok\n");
}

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

static bool names(const option_row& o, const char* name, const char* text) {
    return o.quirks & reads_whole_text ? equal_nocase(text, o.name, 4) : equal_nocase(name, o.name);
}

// Sets the row's value from the text after "value" (a check's other than
// true or false is refused in one line), then runs its action.
static void set_row(const option_row& o, const char* value) {
    if (o.type == option_type::check && o.value) {
        const int on = check_value(value);
        if (on < 0) {
            printf("%s%s takes true or false, not: %s\n", reply_prefix(), o.name, value);
            return;
        }
        *o.value = on;
    } else if (o.type == option_type::spin && o.value) {
        *o.value = std::clamp(read_int(value), o.min, o.max);
    }
    if (o.action) o.action(value);
}

void setoption_command(char* args) {
    char word[128];
    if (!split_word(args, word, sizeof word) || !equal_nocase(word, "name")) return;
    const char* text = args;
    while (is_blank(*text)) text++;
    char name[128];
    snprintf(name, sizeof name, "%s", text);
    char* value;
    split_option(name, value);
    for (const option_row& o : options) {
        if (!names(o, name, text)) continue;
        if ((o.quirks & full_uci_only) && !full_uci) break;
        if (o.quirks & reads_whole_text) o.action(text);
        else set_row(o, value);
        return;
    }
    printf("%sunsupported option: %s\n", reply_prefix(), text);
}
