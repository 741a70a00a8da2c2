#include "position.h"

static char move_text_buffer[6];

const char* move_text(int m) {
    int from = move_from(m), to = move_to(m);
    char* t = move_text_buffer;
    t[0] = (char)('a' + (from & 15));
    t[1] = (char)('1' + (from >> 4));
    t[2] = (char)('a' + (to & 15));
    t[3] = (char)('1' + (to >> 4));
    t[4] = (m & promo_queen)    ? 'q'
           : (m & promo_rook)   ? 'r'
           : (m & promo_bishop) ? 'b'
           : (m & promo_knight) ? 'n'
                                : '\0';
    t[5] = '\0';
    return t;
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
