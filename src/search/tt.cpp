#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search.h"

hash_entry* hash_table;
uint64_t hash_entries;
uint64_t hash_mask;
int hash_age;

static void hash_allocate(int megabytes, uint64_t entries) {
    free(hash_table);
    // calloc hands out fresh pages already zeroed: no clearing that would
    // fault the whole table in before its first use
    hash_table = (hash_entry*)calloc((size_t)megabytes, 1048576);
    if (!hash_table) {
        printf("ERROR: Couldn't allocate memory for hash table\n");
        exit(1);
    }
    hash_entries = entries;
    hash_mask = (entries & (entries - 1)) == 0 ? entries - 1 : 0;
}

void hash_init() { hash_allocate(4, start_hash_entries); }

// Two slots fewer than the memory holds, so the count is no power of two.
void hash_resize(int megabytes) { hash_allocate(megabytes, (uint64_t)megabytes * 65536 - 2); }

void hash_clear() { memset(hash_table, 0, hash_entries * sizeof(hash_entry)); }

void hash_next_age() { hash_age = (hash_age + 1) % 64; }

int hash_probe(int depth, int& alpha, int& beta, int& move_out, int& null_ok) {
    const hash_entry& e = *hash_slot(hash_key);
    if (e.key_low != (uint32_t)hash_key || e.key_high != (uint32_t)(hash_key >> 32)) {
        move_out = 0;
        return probe_miss;
    }
    int score = e.score, bound = (e.packed >> 24) & 3;
    if (bound == upper_bound && score < beta) null_ok = 0;
    move_out = (int)(e.packed & 0xffffff);
    // mate scores count from the root of the search that stored them
    if (score >= hash_mate_range) score -= ply;
    else if (score <= -hash_mate_range) score += ply;
    if (e.depth < depth) return probe_no_cutoff;
    switch (bound) {
        case lower_bound:
            if (score >= beta) {
                beta = score;
                return lower_bound;
            }
            return probe_no_cutoff;
        case exact: alpha = score; return exact;
        case upper_bound:
            if (score <= alpha) {
                alpha = score;
                return upper_bound;
            }
            return probe_no_cutoff;
        default: return probe_no_cutoff;
    }
}

void hash_store(int depth, int score, int bound, int move) {
    hash_entry& e = *hash_slot(hash_key);
    if ((int)(e.packed >> 26) == hash_age && e.depth > depth) return;
    e.key_low = (uint32_t)hash_key;
    e.key_high = (uint32_t)(hash_key >> 32);
    e.depth = (int16_t)depth;
    e.score = (int16_t)score;
    e.packed = ((uint32_t)move & 0xffffff) | ((uint32_t)(bound & 3) << 24) | ((uint32_t)hash_age << 26);
}

int hash_stored_move() {
    const hash_entry& e = *hash_slot(hash_key);
    if (e.key_low != (uint32_t)hash_key || e.key_high != (uint32_t)(hash_key >> 32)) return 0;
    return (int)(e.packed & 0xffffff);
}
