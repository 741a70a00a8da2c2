// The explain command: the evaluation of the current position, step by step
// and part by part, from the traced evaluation (docs/explain.md has the format).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine.h"
#include "eval/eval.h"

// clang-format off
static constexpr const char* step_names[eval_steps] = {"pawns", "pieces", "king safety", "development"};
static constexpr const char* part_names[eval_parts + 1] = {
    "material", "piece-square", "doubled", "unsupported", "passed",
    "king-value", "material", "piece-square", "mobility", "outposts", "rook-files", "seventh-rank", "bishop-pair",
    "shelter", "king-square", "king-attack", "open-files", "attacker-kinds",
    "undeveloped", "centre-pawns", "rooks-shut-in",
    "hung"};
// clang-format on

// One line of the explanation, an info string with Full UCI.
[[gnu::format(printf, 1, 2)]] static void explain_line(const char* format, ...) {
    printf("%s", reply_prefix());
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
}

static void print_figures(const char* indent, const char* name, const int32_t (&f)[2][2]) {
    explain_line("%s%s %d %d %d %d", indent, name, f[0][0], f[0][1], f[1][0], f[1][1]);
}

// The square lines of a part (part_hung: one figure).
static void print_squares(int part) {
    for (int i = 0; i < explanation.squares; i++) {
        const explained_square& q = explanation.square[i];
        if (q.part != part) continue;
        const char file = (char)('a' + (q.square & 7)), rank = (char)('1' + (q.square >> 4));
        if (part == part_hung) explain_line("    square hung %c%c %c %d", file, rank, q.colour == 0 ? 'w' : 'b', q.mg);
        else
            explain_line("    square %s %c%c %c %d %d", part_names[part], file, rank, q.colour == 0 ? 'w' : 'b', q.mg,
                         q.eg);
    }
}

// Whether text is the word w, blanks around it aside.
static bool is_word(const char* text, const char* w) {
    while (is_blank(*text)) text++;
    const size_t n = strlen(w);
    if (!equal_nocase(text, w, n)) return false;
    text += n;
    while (is_blank(*text)) text++;
    return *text == '\0';
}

// args: what follows the word, or the line as it came when nothing does
void explain_command(const char* args) {
    const bool squares = is_word(args, "squares");
    if (!squares && !is_word(args, "explain")) {
        printf("%sexplain: no such form: %s (explain, or explain squares)\n", reply_prefix(), args);
        return;
    }
    if (unplayable_refusal()) return;
    // the figure as a new search would find it (setboard leaves the record's
    // as it was), and back afterwards: explaining changes nothing
    ply_record& r = ply_info[ply];
    const int kept_material = r.material;
    r.material = compute_material();
    evaluate_explained();
    const int score = evaluate();
    r.material = kept_material;

    const eval_explanation& x = explanation;
    for (int s = 0; s < eval_steps; s++) {
        print_figures("", step_names[s], x.step[s]);
        for (int p = first_part[s]; p < first_part[s + 1]; p++) {
            print_figures("  ", part_names[p], x.part[p]);
            if (squares) print_squares(p);
        }
    }
    explain_line("total %d %d %d %d", x.mg[0], x.eg[0], x.mg[1], x.eg[1]);
    explain_line("king danger %d %d", x.danger[0], x.danger[1]);
    explain_line("material figure %d", x.material);
    if (x.material > endgame_material)
        explain_line("blend (mg %d x %d + eg %d x %d) / %d = %d", x.mg[0] - x.mg[1], x.material - endgame_material,
                     x.eg[0] - x.eg[1], full_material - x.material, full_material - endgame_material, x.blended);
    else explain_line("blend eg %d = %d", x.eg[0] - x.eg[1], x.blended);
    explain_line("drawn material %s", x.drawn ? "yes" : "no");
    explain_line("hung %d %d", x.hung[0], x.hung[1]);
    if (squares) print_squares(part_hung);
    explain_line("score %d", score);
    explain_line("score white %d", side == 1 ? -score : score);
}
