#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "movegen/movegen.h"

// bare_move adds one for each move it plays; position, go, bench and setboard set it back to 0.
int undo_moves;

// Clamps instead of wrapping: where long has 64 bits, "3000000000" gives 2147483647. Text without
// a number gives 0.
int read_int(const char* text) {
    long v = strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// Edits line in place: "  go depth 5" gives word "go" and leaves "depth 5". When nothing follows
// the word, line stays whole, so the handler of a plain "go" gets "go" as its argument text. On
// false, line is unchanged.
bool split_word(char* line, char* word, int word_size) {
    const char* p = line;
    while (is_blank(*p)) p++;
    int n = 0;
    while (*p && !is_blank(*p)) {
        if (n == word_size - 1) return false;  // a word too long for the buffer
        word[n++] = *p++;
    }
    word[n] = '\0';
    if (n == 0) return false;
    while (is_blank(*p)) p++;
    // The two ranges overlap, hence memmove; the extra byte carries the terminator.
    if (*p) memmove(line, p, strlen(p) + 1);  // the rest becomes the argument text
    return true;
}

const char* unplayable_refusal() {
    const char* why = position_unplayable();
    if (why) printf("%sError, position not playable: %s\n", reply_prefix(), why);
    return why;
}

bool command_move_room(const char* text) {
    if (total_ply < command_history_limit && ply < command_ply_limit) return true;
    printf("%sError, too many moves: %s \n", reply_prefix(), text);
    return false;
}

static void position_command(char* args) {
    char* p = args;
    undo_moves = 0;
    if (equal_nocase(p, "startpos", 8)) {
        setup_fen(start_fen);
        p += 8;
    } else if (equal_nocase(p, "fen", 3)) {
        char* fen = strlen(p) > 4 ? p + 4 : p + strlen(p);
        setup_fen(fen, reply_prefix());
        p = strchr(fen, 'm');
        if (!p) return;
    }
    while (is_blank(*p)) p++;
    if (!equal_nocase(p, "moves", 5)) return;
    p += 5;
    while (is_blank(*p)) p++;
    while (*p) {
        ply = 0;  // every move of the list is made from record 0
        if (unplayable_refusal() || !command_move_room(p)) return;
        int m = parse_move(p);
        if (!m) {
            printf("%sError, Invalid move: %s \n", reply_prefix(), p);
            return;
        }
        make_move(m);
        while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) p++;
        while (is_blank(*p)) p++;
    }
}

// Reads the number that starts one character after a keyword of go.
static int go_number(const char* keyword_at, const char* keyword) {
    // In "depth 5" p lands on the blank and the number is read after it; a keyword that ends the
    // line gives 0.
    const char* p = keyword_at + strlen(keyword);
    return *p ? read_int(p + 1) : 0;
}

search_request engine_request() {
    search_request r;
    r.depth = max_depth;
    r.lines = multi_pv;
    r.uci_output = uci_mode;
    r.whole_lines = full_uci;
    return r;
}

search_result search_or_quit(const search_request& r) {
    const search_result res = run_search(r);
    if (res.quit) {
        printf("%sQuitting during think, bye\n", reply_prefix());
        exit(0);
    }
    return res;
}

// The first legal move in generation order, 0 for none.
static int first_generated_legal() {
    ply_info[ply].moves_start = 0;
    generate_moves();
    for (int i = 0; i < ply_info[ply + 1].moves_start; i++) {
        int m = move_list[i].move;
        make_move(m);
        bool legal = !in_check(xside);
        unmake_move(m);
        if (legal) return m;
    }
    return 0;
}

// The first legal move (of the searchmoves, when given), for a search that
// had no time to finish even its first root move.
static int first_legal_move(const search_request& r) {
    return r.root_count ? r.root_only[0] : first_generated_legal();  // each searchmove was checked legal
}

// Runs a go's request, at the strength level when one is asked for, and
// answers with the move found (or the first legal one, when the search had
// no time for any) and the reply it expects. A standard client is told
// 0000 when there is no move at all, and gets its answer before a quit that
// came during the search ends the engine.
static void search_and_answer(search_request& r) {
    if (limit_strength) r.level = plan_level(level_elo);
    r.steer_polls = full_uci || r.nodes || r.level.nodes;
    // a standard client that quits during a search still gets its bestmove
    const search_result res = full_uci ? run_search(r) : search_or_quit(r);
    const int best = res.best ? res.best : first_legal_move(r);
    printf("bestmove %s ", best || !full_uci ? move_text(best) : "0000");
    if (res.ponder) printf("ponder %s\n", move_text(res.ponder));
    else printf("\n");
    if (res.quit) exit(0);
}

static bool looks_like_move(const char* t);

// A go that will not do what a standard client meant by it says so in one
// line: the keywords read only with Full UCI, and a search without a clock
// that would run on the little an earlier go left.
static void warn_unhonoured(const char* args) {
    static const char* const ignored[] = {"movetime", "nodes", "mate", "searchmoves"};
    const char* found[4];
    int n = 0;
    for (const char* w : ignored)
        if (strstr(args, w)) found[n++] = w;
    const bool clock = strstr(args, "wtime") || strstr(args, "btime");
    const bool waits = strstr(args, "infinite") || strstr(args, "ponder");
    const bool short_clock = !clock && !waits && time_left < 1000;
    if (!uci_mode || (!n && !short_clock)) return;
    printf("info string ");
    for (int i = 0; i < n; i++) printf("%s%s", found[i], i + 2 < n ? ", " : i + 1 < n ? " and " : "");
    if (n) printf(" %s not honoured", n > 1 ? "are" : "is");
    if (short_clock)
        printf("%swithout wtime or btime this search has %d ms, what an earlier go left", n ? "; " : "",
               time_left > 0 ? time_left : 0);
    printf("; setoption name Full UCI value true honours %s\n", n ? (n > 1 ? "them" : "it") : "go without a clock");
}

// ---- the old reading of go: keywords found anywhere, the clock and the
// depth carried from one go to the next ----
static void carried_go(char* args) {
    search_request r = engine_request();
    movestogo = 0;
    const char* k;
    r.ponder = strstr(args, "ponder") != nullptr;
    r.infinite = strstr(args, "infinite") != nullptr;
    if ((k = strstr(args, "wtime")) && side == 0) time_left = go_number(k, "wtime");
    if ((k = strstr(args, "btime")) && side == 1) time_left = go_number(k, "btime");
    if ((k = strstr(args, "movestogo"))) {
        movestogo = go_number(k, "movestogo");
        printf("got %d from line %s\n", movestogo, k[9] ? k + 10 : k + 9);
    }
    if ((k = strstr(args, "depth"))) max_depth = go_number(k, "depth");
    r.depth = max_depth;

    if (unplayable_refusal()) {
        printf("bestmove %s \n", move_text(0));
        return;
    }
    warn_unhonoured(args);
    allocate_time(r, {clock_rule::carried, 0, 0, -1, 0});
    search_and_answer(r);
}

// ---- the standard reading of go (Full UCI): words in turn, each go alone ----

// The next blank-delimited word, cut to fit; false at the end of the text.
static bool next_word(const char*& p, char* word, int size) {
    while (is_blank(*p)) p++;
    if (!*p) return false;
    int n = 0;
    for (; *p && !is_blank(*p); p++)
        if (n < size - 1) word[n++] = *p;
    word[n] = '\0';
    return true;
}

// The number of a keyword, saturating; what strtoll cannot read is 0.
static int64_t next_number(const char*& p) {
    char word[32];
    if (!next_word(p, word, sizeof word)) return 0;
    return strtoll(word, nullptr, 10);
}

// A searchmoves entry: kept when it is a legal move not listed yet.
static void keep_root_move(search_request& r, const char* text) {
    if (!looks_like_move(text) || r.root_count == max_root_moves) return;
    ply_info[ply].moves_start = 0;
    const int m = parse_move(text);
    if (!m) return;
    make_move(m);
    const bool legal = !in_check(xside);
    unmake_move(m);
    for (int i = 0; i < r.root_count; i++)
        if (r.root_only[i] == m) return;
    if (legal) r.root_only[r.root_count++] = m;
}

static void standard_go(const char* args) {
    if (unplayable_refusal()) {  // before searchmoves are tried on the position
        printf("bestmove 0000 \n");
        return;
    }
    search_request r = engine_request();
    r.depth = max_search_ply;
    int64_t time[2] = {-1, -1}, inc[2] = {0, 0};
    go_clock clock{clock_rule::standard, -1, 0, -1, 0};
    bool moves = false, searchmoves = false;
    char w[64];
    for (const char* p = args; next_word(p, w, sizeof w);) {
        const bool in_moves = moves;  // a searchmoves list runs up to the next keyword
        moves = false;
        if (!strcmp(w, "searchmoves")) moves = searchmoves = true;
        else if (!strcmp(w, "ponder")) r.ponder = true;
        else if (!strcmp(w, "infinite")) r.infinite = true;
        else if (!strcmp(w, "wtime")) time[0] = std::max<int64_t>(next_number(p), 0);  // a fallen flag is no time
        else if (!strcmp(w, "btime")) time[1] = std::max<int64_t>(next_number(p), 0);
        else if (!strcmp(w, "winc")) inc[0] = next_number(p);
        else if (!strcmp(w, "binc")) inc[1] = next_number(p);
        else if (!strcmp(w, "movestogo")) clock.movestogo = (int)std::clamp<int64_t>(next_number(p), 0, 1000);
        else if (!strcmp(w, "depth")) r.depth = (int)std::clamp<int64_t>(next_number(p), 1, max_search_ply);
        else if (!strcmp(w, "nodes")) r.nodes = std::max<int64_t>(next_number(p), 0);
        else if (!strcmp(w, "mate")) r.mate = (int)std::clamp<int64_t>(next_number(p), 0, max_search_ply);
        else if (!strcmp(w, "movetime")) clock.movetime = std::max<int64_t>(next_number(p), 0);
        else if (in_moves) {
            keep_root_move(r, w);
            moves = true;
        }
    }
    clock.time = time[side];
    clock.inc = inc[side] > 0 ? inc[side] : 0;
    // nothing to search: one line for the position, and no move, given when
    // a search would give it (after stop or ponderhit, for one that waits)
    const bool none = !first_generated_legal(), none_listed = searchmoves && !r.root_count;
    if (none || none_listed) {
        if (none) printf("info depth 0 score %s time 0 nodes 0 pv \n", in_check(side) ? "mate 0" : "cp 0");
        else printf("info string no legal move among the searchmoves\n");
        const bool quit = hold_answer(r);
        printf("bestmove 0000 \n");
        if (quit) exit(0);
        return;
    }
    allocate_time(r, clock);
    search_and_answer(r);
}

static void go_command(char* args) {
    undo_moves = 0;
    if (full_uci) standard_go(args);
    else carried_go(args);
}

// Square, square: the shape of every move text, checked before the position is.
static bool looks_like_move(const char* t) {
    // Even places need a file letter, odd ones a rank digit. A short text fails at its terminator,
    // so nothing past it is read; later characters, as in e7e8q, are ignored.
    for (int i = 0; i < 4; i++)
        if (!(i % 2 == 0 ? t[i] >= 'a' && t[i] <= 'h' : t[i] >= '1' && t[i] <= '8')) return false;
    return true;
}

// A first word that names no command: the argument text may be a move.
// Text that cannot be a move is an illegal command whatever the position;
// a move is refused, with one message, when there is no room or no game.
static void bare_move(char* args) {
    if (looks_like_move(args)) {
        if (unplayable_refusal()) return;
        ply_info[ply].moves_start = 0;
        if (int m = parse_move(args)) {
            if (!command_move_room(args)) return;
            make_move(m);
            undo_moves++;
            return;
        }
    }
    printf("%sillegal command: %s\n", reply_prefix(), args);
}

// ---- the command table: tried in this order, whole word, without regard to case ----

using command_handler = void (*)(char* args);
struct command_row {
    const char* word;
    command_handler run;  // given the argument text (the whole line when the word stands alone)
};

static void nothing(char*) {}
static void quit_command(char*) {
    if (!full_uci) printf("Bye\n");  // nothing a standard client would read
    exit(0);
}

// clang-format off
static constexpr command_row commands[] = {
    {"uci", [](char*) { uci_command(); }},
    {"isready", [](char*) { printf("readyok\n"); }},
    {"debug", nothing},
    {"setoption", setoption_command},
    {"position", position_command},
    {"ucinewgame", [](char*) { if (full_uci) new_game(); }},
    {"go", go_command},
    {"stop", nothing},
    {"ponderhit", nothing},
    {"quit", quit_command},
    {"board", [](char*) { print_board(); }},
    {"lists", [](char*) { print_lists(); }},
    {"eval", [](char*) { eval_command(); }},
    {"hint", [](char*) { think_command(5); }},
    {"think", [](char* args) { think_command(read_int(args)); }},
    {"bench", [](char*) { undo_moves = 0; bench(); }},
    {"perft", [](char* args) { perft_command(args); }},
    {"attacks", [](char*) { attacks_command(); }},
    {"hung", [](char*) { hung_command(); }},
    {"moves", [](char*) { moves_command(); }},
    {"evasions", [](char*) { evasions_command(); }},
    {"captures", [](char*) { captures_command(); }},
    {"move", [](char* args) { move_command(args); }},
    {"setboard", [](char* args) { undo_moves = 0; setup_fen(args, reply_prefix()); }},
    {"undo", [](char*) { undo_command(); }},
    {"test", nothing},
    {"explain", [](char* args) { explain_command(args); }},
};
// clang-format on

void dispatch_command(char* line) {
    char word[128];
    if (!split_word(line, word, sizeof word)) return;  // empty line, or a first word of 128+ characters
    for (const command_row& c : commands)
        if (equal_nocase(word, c.word)) {
            c.run(line);
            return;
        }
    bare_move(line);
}
