#include "position.h"

// The window is the positions since the last capture or pawn move; entry
// total_ply is the current position itself and is not compared.
int is_repetition() {
    int n = total_ply, f = fifty;
    if (f <= 0) return 0;
    for (int i = n - f; i < n; i++)
        if (game_history[i].key == hash_key) return 1;
    return 0;
}
