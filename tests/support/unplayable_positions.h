// Positions that setup reads but that no command may play, with the reason
// the refusal names: for the check itself and for every command's refusal.
#pragma once

namespace velmor_test {

// Table of FENs that each break exactly one of three rules, paired with the reason text for that
// rule, so an expected reason does not depend on the order in which the rules are tested. Rows are
// filled by position and all three fields are const char*, so reordering the fields would still
// compile but mix up the texts.
struct unplayable_case {
    const char* what;
    const char* fen;
    const char* reason;
};

inline constexpr const char* kings_reason = "needs exactly one king of each colour";
// Kings count towards the sixteen: two full ranks of pawns plus the king make 17.
inline constexpr const char* pieces_reason = "more than sixteen pieces of one colour";
// Depends on the side to move: with a white queen on e7 against a king on e8, the position breaks
// this rule only because White is to move.
inline constexpr const char* check_reason = "the side not to move is in check";

// A new row should keep one king of each colour unless it uses kings_reason, or it would break two
// rules at once.
inline constexpr unplayable_case unplayable_positions[] = {
    {"empty board", "8/8/8/8/8/8/8/8 w - - 0 1", kings_reason},
    {"no kings", "8/8/8/3r4/8/8/8/R7 w - - 0 1", kings_reason},
    {"no white king", "4k3/8/8/8/8/8/8/8 w - - 0 1", kings_reason},
    {"no black king", "8/8/8/8/8/8/8/4K3 b - - 0 1", kings_reason},
    {"two white kings", "4k3/8/8/8/8/8/8/K3K3 w - - 0 1", kings_reason},
    {"two black kings", "3kk3/8/8/8/8/8/8/4K3 b - - 0 1", kings_reason},
    {"17 white pieces", "4k3/8/8/8/8/PPPPPPPP/PPPPPPPP/K7 w - - 0 1", pieces_reason},
    {"17 black pieces", "k7/pppppppp/pppppppp/8/8/8/8/4K3 b - - 0 1", pieces_reason},
    {"a seventeenth black piece", "rnbqkbnr/pppppppp/n7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", pieces_reason},
    {"queen checks, its side to move", "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", check_reason},
    {"rook checks, its side to move", "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", check_reason},
    {"black rook checks, black to move", "4k3/8/8/8/8/8/8/4K2r b - - 0 1", check_reason},
    {"knight checks, its side to move", "4k3/8/8/8/8/3n4/8/4K3 b - - 0 1", check_reason},
    {"pawn checks, its side to move", "4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", check_reason},
};

}  // namespace velmor_test
