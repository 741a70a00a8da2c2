#include "request.h"

// Strength levels. A level searches fewer nodes (so a shallower horizon) and
// plays one of its best few lines: the lower the level, the fewer the nodes
// and the wider the margin it may give away. Nothing else changes, so a level
// thinks no longer than full strength on the same clock, and stop and the
// clock act as always.

struct level_step {
    int elo;
    int nodes;   // per move
    int margin;  // centipawns below the best line
};

// One row every 100 points, from min_level_elo to max_level_elo; between
// rows the nodes and the margin are interpolated. From 1400 up the rows are
// set by games against Stockfish at its own UCI_Elo; 800 to 1200 by games
// against it at its minimum of 1350 (1200 where Velmor-against-Velmor games
// had put it; make calibrate). Below 1100 a few hundred nodes are a search of
// one or two plies, and a margin past 200 no longer weakens a level on that
// scale: 800 and 900 play about as 1000 does.
static constexpr level_step level_steps[] = {
    {800, 400, 300},  {900, 400, 250},  {1000, 400, 200},  {1100, 500, 150},  {1200, 2200, 100}, {1300, 3000, 87},
    {1400, 4000, 75}, {1500, 9000, 62}, {1600, 20000, 50}, {1700, 24000, 40}, {1800, 75000, 25},
};
static_assert(level_steps[0].elo == min_level_elo);
static_assert(level_steps[sizeof level_steps / sizeof level_steps[0] - 1].elo == max_level_elo);
static_assert(sizeof level_steps / sizeof level_steps[0] == (max_level_elo - min_level_elo) / 100 + 1);

inline constexpr int level_lines = 3;
// Against a lone king every level plays its best line on enough nodes to mate
// within fifty moves: on 3000 the rook often failed against Stockfish's
// defence; 50000 take a few milliseconds a move (make level-mate).
inline constexpr int mating_nodes = 50000;

static bool lone_enemy_king() {
    for (int s = 0; s < 128; s++)
        if (!(s & 0x88) && board[s] >> 3 == xside && (board[s] & 7) != KING) return false;
    return true;
}

level_plan plan_level(int elo) {
    if (elo < min_level_elo) elo = min_level_elo;
    if (elo > max_level_elo) elo = max_level_elo;
    const int i = (elo - min_level_elo) / 100, part = (elo - min_level_elo) % 100;
    const level_step& low = level_steps[i];
    const level_step& high = level_steps[part ? i + 1 : i];
    int64_t budget = low.nodes + (int64_t)(high.nodes - low.nodes) * part / 100;
    int margin = low.margin + (high.margin - low.margin) * part / 100;
    if (lone_enemy_king()) {
        margin = 0;
        if (budget < mating_nodes) budget = mating_nodes;
    }
    level_plan plan;
    plan.elo = elo;
    plan.nodes = budget;
    plan.margin = margin;
    plan.lines = margin ? level_lines : 1;
    return plan;
}

// splitmix64: a well-mixed number from the key and the level
static uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

int level_choice() {
    const int margin = request.level.margin;
    if (root_line_count < 2 || !margin) return 0;
    const int best = root_lines[0].score;
    if (best > mate_display || best < -mate_display) return 0;  // a mate is played, or fought, at its best
    int weights[max_lines], total = 0;
    for (int k = 0; k < root_line_count; k++) {
        const int loss = best > root_lines[k].score ? best - root_lines[k].score : 0;
        weights[k] = loss <= margin ? margin + 1 - loss : 0;
        total += weights[k];
    }
    int r = (int)(mix(hash_key ^ (uint64_t)request.level.elo << 48) % (uint64_t)total);
    for (int k = 0; k < root_line_count; k++) {
        if (r < weights[k]) return k;
        r -= weights[k];
    }
    return 0;
}
