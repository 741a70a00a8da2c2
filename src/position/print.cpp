/*
 * Prints the position to standard output: the board from rank 8 down with the state fields below
 * it, and the raw link arrays as 16 by 16 grids in hex.
 */
#include <cstdio>

#include "position.h"

static const char piece_letters[16] = {0, 'P', 'N', 'B', 'R', 'Q', 'K', 0, 0, 'p', 'n', 'b', 'r', 'q', 'k', 0};

void print_board() {
    printf("The Board ...\n\n");
    for (int rank = 7; rank >= 0; rank--) {
        for (int file = 0; file < 8; file++) {
            int v = board[rank * 16 + file];
            if (v > 14) printf("  . ");
            else printf("%3c ", piece_letters[v]);
        }
        printf("\n");
    }
    printf("Castle: %x\n", (unsigned)castle);
    printf("fifty: %x\n", (unsigned)fifty);
    // In hex, so e3 (36) shows as 24 and no_ep_square (192) as c0.
    printf("enpassant: %x\n", (unsigned)enpassant);
    printf("side: %d\n", side);
    printf("total ply: %d\n", total_ply);
    printf("hash key: %08x%08x \n", (unsigned)(hash_key >> 32), (unsigned)hash_key);
    printf("\n\n");
}

static void print_link_rows(const uint8_t* links) {
    for (int k = 0; k < 16; k++) {
        printf("\n");
        // Rows run from index 0xb0, where the list heads are, down to -64.
        for (int j = 0; j < 16; j++) printf("%3x ", (unsigned)links[0xb0 - 16 * k + j]);
    }
    printf("\n");
}

void print_lists() {
    printf("Next List ...\n");
    print_link_rows(next_list);
    printf("Prev List ...\n");
    print_link_rows(prev_list);
}
