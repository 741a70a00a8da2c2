#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "movegen/movegen.h"

int undo_moves;

// clang-format off
enum command_id {
    cmd_uci, cmd_isready, cmd_debug, cmd_setoption, cmd_position, cmd_ucinewgame, cmd_go, cmd_stop,
    cmd_ponderhit, cmd_quit, cmd_board, cmd_lists, cmd_eval, cmd_hint, cmd_think, cmd_bench, cmd_perft,
    cmd_attacks, cmd_hung, cmd_moves, cmd_evasions, cmd_captures, cmd_move, cmd_setboard, cmd_undo, cmd_test,
    cmd_explain,
};
// clang-format on

// Tried in this order, whole word, without regard to case.
// clang-format off
static constexpr named<command_id> command_words[] = {
    {"uci", cmd_uci},           {"isready", cmd_isready},     {"debug", cmd_debug},
    {"setoption", cmd_setoption}, {"position", cmd_position}, {"ucinewgame", cmd_ucinewgame},
    {"go", cmd_go},             {"stop", cmd_stop},           {"ponderhit", cmd_ponderhit},
    {"quit", cmd_quit},         {"board", cmd_board},         {"lists", cmd_lists},
    {"eval", cmd_eval},         {"hint", cmd_hint},           {"think", cmd_think},
    {"bench", cmd_bench},       {"perft", cmd_perft},         {"attacks", cmd_attacks},
    {"hung", cmd_hung},         {"moves", cmd_moves},         {"evasions", cmd_evasions},
    {"captures", cmd_captures}, {"move", cmd_move},           {"setboard", cmd_setboard},
    {"undo", cmd_undo},         {"test", cmd_test},           {"explain", cmd_explain},
};
// clang-format on

int read_int(const char* text) {
    long v = strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

bool equal_nocase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char ca = a[i] >= 'A' && a[i] <= 'Z' ? (char)(a[i] + 32) : a[i];
        char cb = b[i] >= 'A' && b[i] <= 'Z' ? (char)(b[i] + 32) : b[i];
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
    return true;
}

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
        setup_fen(fen);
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
    const char* p = keyword_at + strlen(keyword);
    return *p ? read_int(p + 1) : 0;
}

// The first legal move in generation order (or of the searchmoves), for a
// search that had no time to finish even its first root move.
static int first_legal_move() {
    if (limits.root_count) return limits.root_only[0];  // each one checked legal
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

// The move found (or the first legal one, when the search had no time for
// any), with the reply it expects. A standard client is told 0000 when
// there is no move at all.
static void answer_bestmove() {
    int best = pv[0][0], reply = root_pv_length > 1 ? pv[0][1] : 0;
    if (!best) best = first_legal_move();
    printf("bestmove %s ", best || !full_uci ? move_text(best) : "0000");
    if (reply) printf("ponder %s\n", move_text(reply));
    else printf("\n");
}

// Runs the search go has set up, at the strength level when one is asked
// for, then waits as long as it is infinite or a ponder search that has not
// been hit.
static void search_and_answer() {
    if (limit_strength) plan_level();
    limits.steer_polls = full_uci || limits.nodes;
    think();
    while (search_flags & (infinite_flag | ponder_flag))
        if (input_ready(-1)) handle_search_input();
    answer_bestmove();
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

// ---- a standalone go, as standard clients mean it (Full UCI) ----

struct standalone_go {
    go_clock clock;
    int ponder, infinite, depth, mate;
    int64_t nodes;
};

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
static void keep_root_move(const char* text) {
    if (!looks_like_move(text) || limits.root_count == max_root_moves) return;
    ply_info[ply].moves_start = 0;
    const int m = parse_move(text);
    if (!m) return;
    make_move(m);
    const bool legal = !in_check(xside);
    unmake_move(m);
    for (int i = 0; i < limits.root_count; i++)
        if (limits.root_only[i] == m) return;
    if (legal) limits.root_only[limits.root_count++] = m;
}

static void parse_standalone_go(const char* args, standalone_go& g) {
    g = {};
    int64_t time[2] = {-1, -1}, inc[2] = {0, 0};
    g.clock.movetime = -1;
    bool moves = false;
    char w[64];
    for (const char* p = args; next_word(p, w, sizeof w);) {
        const bool in_moves = moves;  // a searchmoves list runs up to the next keyword
        moves = false;
        if (!strcmp(w, "searchmoves")) moves = true;
        else if (!strcmp(w, "ponder")) g.ponder = 1;
        else if (!strcmp(w, "infinite")) g.infinite = 1;
        else if (!strcmp(w, "wtime")) time[0] = std::max<int64_t>(next_number(p), 0);  // a fallen flag is no time
        else if (!strcmp(w, "btime")) time[1] = std::max<int64_t>(next_number(p), 0);
        else if (!strcmp(w, "winc")) inc[0] = next_number(p);
        else if (!strcmp(w, "binc")) inc[1] = next_number(p);
        else if (!strcmp(w, "movestogo")) g.clock.movestogo = (int)std::clamp<int64_t>(next_number(p), 0, 1000);
        else if (!strcmp(w, "depth")) g.depth = (int)std::clamp<int64_t>(next_number(p), 1, max_search_ply);
        else if (!strcmp(w, "nodes")) g.nodes = next_number(p);
        else if (!strcmp(w, "mate")) g.mate = (int)std::clamp<int64_t>(next_number(p), 0, max_search_ply);
        else if (!strcmp(w, "movetime")) g.clock.movetime = std::max<int64_t>(next_number(p), 0);
        else if (in_moves) {
            keep_root_move(w);
            moves = true;
        }
    }
    g.clock.time = time[side];
    g.clock.inc = inc[side] > 0 ? inc[side] : 0;
}

static void standalone_go_command(const char* args) {
    limits = {};
    if (unplayable_refusal()) {  // before searchmoves are tried on the position
        printf("bestmove 0000 \n");
        return;
    }
    standalone_go g;
    parse_standalone_go(args, g);
    const int kept_depth = max_depth;  // the old mode's carried depth, for when Full UCI is switched off
    max_depth = g.depth ? g.depth : max_search_ply;
    search_flags = (g.ponder ? ponder_flag : 0) | (g.infinite ? infinite_flag : 0);
    allocate_full_uci_time(g.clock);
    if (g.nodes > 0) limits.nodes = g.nodes;
    limits.mate = g.mate;
    search_and_answer();
    max_depth = kept_depth;
    search_flags = 0;
    limits = {};
}

static void go_command(char* args) {
    if (full_uci) {
        undo_moves = 0;
        standalone_go_command(args);
        return;
    }
    search_flags = 0;
    movestogo = 0;
    const char* k;
    if (strstr(args, "ponder")) search_flags = ponder_flag;
    if (strstr(args, "infinite"))
        search_flags = (search_flags & ponder_flag) ? infinite_flag | ponder_flag : infinite_flag;
    if ((k = strstr(args, "wtime")) && side == 0) time_left = go_number(k, "wtime");
    if ((k = strstr(args, "btime")) && side == 1) time_left = go_number(k, "btime");
    if ((k = strstr(args, "movestogo"))) {
        movestogo = go_number(k, "movestogo");
        printf("got %d from line %s\n", movestogo, k[9] ? k + 10 : k + 9);
    }
    if ((k = strstr(args, "depth"))) max_depth = go_number(k, "depth");

    undo_moves = 0;
    if (unplayable_refusal()) {
        search_flags = 0;
        printf("bestmove %s \n", move_text(0));
        return;
    }
    warn_unhonoured(args);
    allocate_time();
    search_and_answer();
    limits = {};
}

// Square, square: the shape of every move text, checked before the position is.
static bool looks_like_move(const char* t) {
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

void dispatch_command(char* line) {
    char word[128];
    if (!split_word(line, word, sizeof word)) return;  // empty line, or a first word of 128+ characters
    for (const named<command_id>& c : command_words) {
        if (!equal_nocase(word, c.word)) continue;
        // clang-format off
        switch (c.id) {
            case cmd_uci: uci_command(); break;
            case cmd_isready: printf("readyok\n"); break;
            case cmd_debug: case cmd_stop: case cmd_ponderhit: case cmd_test: break;
            case cmd_ucinewgame: if (full_uci) search_memory_clear(); break;
            case cmd_setoption: setoption_command(line); break;
            case cmd_position: position_command(line); break;
            case cmd_go: go_command(line); break;
            case cmd_quit: printf("Bye\n"); exit(0);
            case cmd_board: print_board(); break;
            case cmd_lists: print_lists(); break;
            case cmd_eval: eval_command(); break;
            case cmd_hint: think_command(5); break;
            case cmd_think: think_command(read_int(line)); break;
            case cmd_bench: undo_moves = 0; bench(); break;
            case cmd_perft: perft_command(line); break;
            case cmd_attacks: attacks_command(); break;
            case cmd_hung: hung_command(); break;
            case cmd_moves: moves_command(); break;
            case cmd_evasions: evasions_command(); break;
            case cmd_captures: captures_command(); break;
            case cmd_move: move_command(line); break;
            case cmd_setboard: undo_moves = 0; setup_fen(line); break;
            case cmd_undo: undo_command(); break;
            case cmd_explain: explain_command(line); break;
        }
        // clang-format on
        return;
    }
    bare_move(line);
}
