#include "position.h"

// Fixed pseudo-random key material (splitmix64 from a fixed seed), built at
// compile time so every build and run hashes alike.
static constexpr uint64_t keys_next(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct key_material {
    uint64_t side;
    std::array<uint64_t, 16> castle;
    std::array<uint64_t, 15 * 128> piece;
};

static constexpr key_material make_keys() {
    key_material k{};
    uint64_t state = 0x56656c6d6f72ull;  // "Velmor"
    // All draws share one state, so changing their order or number changes the keys that follow.
    k.side = keys_next(state);
    for (auto& c : k.castle) c = keys_next(state);
    for (auto& p : k.piece) p = keys_next(state);
    return k;
}

static constexpr key_material keys = make_keys();
const uint64_t side_key = keys.side;
const std::array<uint64_t, 16> castle_keys = keys.castle;
const std::array<uint64_t, 15 * 128> piece_keys = keys.piece;

uint64_t compute_key() {
    uint64_t key = 0;
    for (int c = 0; c < 2; c++)
        for (int kind = PAWN; kind <= KING; kind++) {
            const int p = piece_of(kind, c);
            for (int s = next_list[0xb0 | p]; s <= 127; s = next_list[s]) key ^= piece_keys[p * 128 + s];
        }
    key ^= castle_keys[castle];
    if (side == 1) key ^= side_key;
    return key;
}

uint64_t compute_pawn_key() {
    uint64_t key = 0;
    for (int p : {white_pawn, black_pawn})
        for (int s = next_list[0xb0 | p]; s <= 127; s = next_list[s]) key ^= piece_keys[p * 128 + s];
    return key;
}

int compute_material() {
    int material = 0;
    // The square test comes first: a 0x88 hole holds 32, past the end of piece_value.
    for (int s = 0; s < 128; s++)
        if (square_is_ok(s) && board[s] != empty && (board[s] & 7) != KING) material += piece_value[board[s]];
    return material;
}
