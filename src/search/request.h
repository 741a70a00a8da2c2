// What the files of the search layer share about the search in progress.
#pragma once

#include "search.h"

// The request being run: the search's own copy.
extern search_request request;
// Nodes at which the search stops: the request's limit or the level's, the
// smaller; 0 for none.
extern int64_t node_limit;

// Root lines each iteration searches: MultiPV's, or more for a level's choice.
extern int search_lines;
// quit arrived: the search unwinds without its closing report.
bool quit_arrived();
// Runs the iterations of the request; returns the iteration count and
// leaves the reported score in final_score.
int deepen(int& final_score);

// Once an iteration is complete, whether another may start (the next is the
// iteration's number plus one). A forced reply to check is told apart: it
// ends thinking before the iteration is reported.
enum class next_iteration { start, done, forced_reply };
next_iteration after_iteration(int i, int best_score);
// The root's best move of this iteration is still the last one's and has a
// score in the window: a search past its soft deadline may end here.
void root_move_settled(bool settled);

// The move to play and the reply expected, as the result gives them.
void final_moves(int& best, int& ponder);
