/*
 * Turns one line of text into an engine action. dispatch_command cuts off the first word, finds it
 * in a table and hands the rest of the line to that command's handler; a word not in the table is
 * tried as a move. Handlers talk to each other through global state: position leaves the board
 * that go searches, and a clock or depth set by one go stays for the next unless replaced.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "movegen/movegen.h"

// bare_move adds one for each move it plays; position, go, bench and setboard set it back to 0.
int undo_moves;

// clang-format off
enum command_id {
    cmd_uci, cmd_isready, cmd_debug, cmd_setoption, cmd_position, cmd_ucinewgame, cmd_go, cmd_stop,
    cmd_ponderhit, cmd_quit, cmd_board, cmd_lists, cmd_eval, cmd_hint, cmd_think, cmd_bench, cmd_perft,
    cmd_attacks, cmd_hung, cmd_moves, cmd_evasions, cmd_captures, cmd_move, cmd_setboard, cmd_undo, cmd_test,
};
// clang-format on

struct command_word {
    const char* word;
    command_id id;
};

// Tried in this order, whole word, without regard to case.
// clang-format off
static constexpr command_word command_words[] = {
    {"uci", cmd_uci},           {"isready", cmd_isready},     {"debug", cmd_debug},
    {"setoption", cmd_setoption}, {"position", cmd_position}, {"ucinewgame", cmd_ucinewgame},
    {"go", cmd_go},             {"stop", cmd_stop},           {"ponderhit", cmd_ponderhit},
    {"quit", cmd_quit},         {"board", cmd_board},         {"lists", cmd_lists},
    {"eval", cmd_eval},         {"hint", cmd_hint},           {"think", cmd_think},
    {"bench", cmd_bench},       {"perft", cmd_perft},         {"attacks", cmd_attacks},
    {"hung", cmd_hung},         {"moves", cmd_moves},         {"evasions", cmd_evasions},
    {"captures", cmd_captures}, {"move", cmd_move},           {"setboard", cmd_setboard},
    {"undo", cmd_undo},         {"test", cmd_test},
};
// clang-format on

static inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Clamps instead of wrapping: where long has 64 bits, "3000000000" gives 2147483647. Text without
// a number gives 0.
int read_int(const char* text) {
    long v = strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// Compares at most n characters, so a small n makes it a prefix test: with n = 8, "startpos moves"
// equals "startpos". Only ASCII letters are folded.
bool equal_nocase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char ca = a[i] >= 'A' && a[i] <= 'Z' ? (char)(a[i] + 32) : a[i];
        char cb = b[i] >= 'A' && b[i] <= 'Z' ? (char)(b[i] + 32) : b[i];
        if (ca != cb) return false;
        // Both strings end here; going on would read past their terminators.
        if (ca == '\0') return true;
    }
    return true;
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

// Returns null for a playable position, otherwise the reason, already printed, so callers only
// have to stop.
const char* unplayable_refusal() {
    const char* why = position_unplayable();
    if (why) printf("Error, position not playable: %s\n", why);
    return why;
}

// To be asked before make_move, since each move made from a command uses up history and perhaps a
// ply record.
bool command_move_room(const char* text) {
    if (total_ply < command_history_limit && ply < command_ply_limit) return true;
    printf("Error, too many moves: %s \n", text);
    return false;
}

static void uci_command() {
    uci_mode = 1;
    printf("id name %s %s \n", engine_name, engine_version);
    printf("id author Brannow\n");
    printf("option name Hash type spin default 8 min 4 max 128\n");
    printf("option name Ponder type check default true\n");
    printf("uciok\n");
}

static void setoption_command(char* args) {
    char word[128];
    if (!split_word(args, word, sizeof word) || !equal_nocase(word, "name")) return;
    const char* name = args;
    while (is_blank(*name)) name++;
    if (!equal_nocase(name, "hash", 4)) {
        printf("unsupported option: %s\n", name);
        return;
    }
    // one separator after the four letters, then "value", one separator, the number
    const size_t len = strlen(name);
    // In "Hash value 16" the word value starts at offset 5 and the number at 11. Fewer than 10
    // characters cannot hold "value" in full.
    if (len < 10 || !equal_nocase(name + 5, "value", 5)) return;
    int value = len > 11 ? read_int(name + 11) : 0;
    // 1 gives 16; other values up to 3, negative or missing ones included, give 4; 256 and above
    // give 256.
    int size = value == 1 ? 16 : value <= 3 ? 4 : value >= 256 ? 256 : value;
    printf("setting hash size to %d\n", size);
    hash_resize(size);
}

// With neither startpos nor fen the current position stays, and a moves list is played on from it.
static void position_command(char* args) {
    char* p = args;
    undo_moves = 0;
    if (equal_nocase(p, "startpos", 8)) {
        setup_fen(start_fen);
        p += 8;
    } else if (equal_nocase(p, "fen", 3)) {
        char* fen = strlen(p) > 4 ? p + 4 : p + strlen(p);
        setup_fen(fen);
        // No FEN field uses the letter m, so the first one is taken as the start of "moves".
        p = strchr(fen, 'm');
        if (!p) return;
    }
    while (is_blank(*p)) p++;
    if (!equal_nocase(p, "moves", 5)) return;
    p += 5;
    while (is_blank(*p)) p++;
    while (*p) {
        ply = 0;  // every move of the list is made from record 0
        // Checked before every move, so a list that fails halfway keeps the moves already made.
        if (unplayable_refusal() || !command_move_room(p)) return;
        int m = parse_move(p);
        if (!m) {
            printf("Error, Invalid move: %s \n", p);
            return;
        }
        // p still points at this move's text; the loops below step over it, five characters for
        // e7e8q, and the blanks after it.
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

// The first legal move in generation order, for a search that had no time
// to finish even its first root move.
static int first_legal_move() {
    ply_info[ply].moves_start = 0;
    generate_moves();
    for (int i = 0; i < ply_info[ply + 1].moves_start; i++) {
        int m = move_list[i].move;
        make_move(m);
        // make_move has swapped the sides, so xside is the one that just moved.
        bool legal = !in_check(xside);
        unmake_move(m);
        if (legal) return m;
    }
    return 0;
}

// Keywords are searched for anywhere in the text, so their order does not matter. Only the clock
// of the side to move is taken.
static void go_command(char* args) {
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
    // Comes before allocate_time, so a refusal leaves the clock alone; a bestmove line is still
    // printed for the waiting GUI.
    if (unplayable_refusal()) {
        search_flags = 0;
        printf("bestmove %s \n", move_text(0));
        return;
    }
    allocate_time();
    think();
    // think can finish before the GUI sends stop or ponderhit, and bestmove must wait until
    // handle_search_input has cleared these flags.
    while (search_flags & (infinite_flag | ponder_flag))
        if (input_ready(-1)) handle_search_input();

    int best = pv[0][0], reply = root_pv_length > 1 ? pv[0][1] : 0;
    if (!best) best = first_legal_move();
    printf("bestmove %s ", move_text(best));
    if (reply) printf("ponder %s\n", move_text(reply));
    else printf("\n");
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
    // A lone "e2e4" arrives here whole, because split_word leaves a one-word line as it was.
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
    // Also reached by text shaped like a move that parse_move does not accept.
    printf("illegal command: %s\n", args);
}

// line must be writable, since split_word shifts the arguments to its front.
void dispatch_command(char* line) {
    char word[128];
    if (!split_word(line, word, sizeof word)) return;  // empty line, or a first word of 128+ characters
    for (const command_word& c : command_words) {
        if (!equal_nocase(word, c.word)) continue;
        // clang-format off
        switch (c.id) {
            case cmd_uci: uci_command(); break;
            case cmd_isready: printf("readyok\n"); break;
            case cmd_debug: case cmd_ucinewgame: case cmd_stop: case cmd_ponderhit: case cmd_test: break;
            case cmd_setoption: setoption_command(line); break;
            case cmd_position: position_command(line); break;
            case cmd_go: go_command(line); break;
            case cmd_quit: printf("Bye\n"); exit(0);
            case cmd_board: print_board(); break;
            case cmd_lists: print_lists(); break;
            case cmd_eval: eval_command(); break;
            case cmd_hint: think_command(5); break;
            // A plain "think" passes its own word, which read_int turns into 0.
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
        }
        // clang-format on
        return;
    }
    bare_move(line);
}
