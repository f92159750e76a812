// hash_table: the chained hash table behind arrays, dictionaries and name tables.
// A key's bucket comes from folding its MD5 hex digest, and scripts see the
// bucket order, so hashing, chain placement and growth are fixed behaviour.
// Beside the buckets an index keyed by the case-folded key text finds a key's
// node without digesting it or walking its chain: buckets fix the order, the
// index only finds.
// A table that defers placement (defer_placement) leaves new keys unplaced, in
// the order they came, with their growth checks counted: they are digested
// and placed, exactly as set would have placed them one by one, when anything
// first needs the buckets (a listing, a removal, a case-folded search, a
// report). A table only looked up by exact keys never digests them.
#pragma once

#include <cstdint>

// One entry. chain_length counts the bucket's nodes and is meaningful in the
// bucket's first node only. array foreach and info walk these chains themselves.
struct hash_node {
    hash_node* next;
    int32_t chain_length;
    char* key;  // lies in the node's own block, right after the node
    union {
        char* value;   // an owned text
        intptr_t raw;  // in an is_binary table: a raw word, never released
    };
    // The key's hash before it is reduced to a bucket, kept so that a key is
    // digested once, when its node is made.
    uint32_t key_hash;
    // The hash of the key with ASCII letters folded to lower case: its index slot.
    uint32_t fold_hash;
    // The node before this one in its chain; null for a bucket's first node.
    // An unplaced node: next is the next unplaced node, chain_length the growth
    // checks owed before it is placed.
    hash_node* prev;
};

// One slot of the index: a node and its fold_hash, so that probing past other
// keys reads no node.
struct hash_index_slot {
    hash_node* node;
    uint32_t hash;
};

class hash_table {
public:
    hash_node** table = nullptr;  // the bucket array: null or a chain's first node
    int32_t used_buckets = 0;     // not recomputed by resize
    int32_t entries = 0;          // not recomputed by resize
    int32_t bucket_count = 250;
    int32_t node_count = 0;       // what count() answers; recounted by resize
    int32_t longest_chain = 0;
    int32_t grow_step = 100;
    int32_t node_size = static_cast<int32_t>(sizeof(hash_node));
    double load_limit = 2.5;
    int16_t ignore_case = 1;
    int16_t is_binary = 0;
    bool defer_placement = false;  // see the top of this file

    hash_table();
    // count below 1 means 250 buckets.
    hash_table(int32_t count, int32_t binary);
    ~hash_table();
    hash_table(const hash_table&) = delete;
    hash_table& operator=(const hash_table&) = delete;

    // The bucket index of a key: its lower-case MD5 hex digest folded by
    // h = 2h XOR c over 32 bits, modulo the bucket count.
    static int32_t hash_key(const char* key, int32_t count);
    // The hash that hash_key reduces to a bucket number.
    static uint32_t key_digest_hash(const char* key);
    // The index's hash of a key: the same for keys that differ only in ASCII case.
    static uint32_t key_fold_hash(const char* key);

    // Sets key to a copy of value (null stored as ""; in a binary table the
    // pointer itself is the raw word). With grow, the table may grow first.
    // 1 on success; 0 for a null key, no buckets or an allocation failure.
    int32_t set(const char* key, const char* value, int16_t grow);
    // 1 and the table's own value when the key is present; else 0 and null.
    int32_t get(const char* key, char** value) const;
    // The first node in the key's bucket whose key has the key's first
    // character and equals it ignoring ASCII case.
    hash_node* find_node(const char* key) const;
    // Unlinks and releases the first node in the key's bucket whose key equals
    // it (ignoring ASCII case when ignore_case is set); 1 when removed.
    int32_t remove(const char* key);
    // The first key in listing order equal to the key, exactly or ignoring
    // ASCII case.
    int32_t find_key(const char* key, char** value, int16_t nocase) const;
    // The key of the occurrence-th (1-based; 0 = first) entry in listing order
    // whose value equals text (its first length characters when length > 0).
    const char* find_by_value(const char* text, int16_t nocase, int32_t length, int32_t occurrence) const;
    int32_t count() const { return node_count + unplaced_count; }
    // New string arrays of copies in listing order (null and 0 when empty).
    char** keys(int32_t* count) const;
    char** values(int32_t* count) const;
    // Parallel arrays into two empty slots; the count, 0 when a slot is not empty.
    int32_t keys_and_values(char*** key_slot, char*** value_slot) const;
    // Trims every value in place: mode 0 both ends, 1 left, 2 right; a null or
    // empty set means TAB and space. Returns 0.
    int32_t trim_values(const char* set, int32_t mode);
    // The buckets, every key placed (bucket_count is then current too).
    hash_node** buckets() const {
        place_all();
        return table;
    }
    // Places the unplaced keys; nothing visible changes but the buckets' fields.
    void place_all() const {
        if (unplaced_first != nullptr || owed_checks > 0) const_cast<hash_table*>(this)->place_unplaced();
    }
    // Releases every entry; the buckets stay. Returns 1.
    int32_t clear();
    // 1 when the table should grow before the next insertion.
    int32_t needs_resize() const;
    // direction > 0 grows by the grow step, < 0 halves; rehashes every node.
    int32_t resize(int32_t direction, int32_t count);

    void print_statistics() const;
    void dump(int32_t limit, int16_t html, int16_t brief) const;
    void print_config(int32_t limit) const;

private:
    // The index: open addressing with linear probing over a power-of-two slot
    // array, at most half full; every node has one slot.
    hash_index_slot* index = nullptr;
    uint32_t index_mask = 0;  // slot count - 1; 0 while there is no slot array
    int32_t index_used = 0;

    // The unplaced keys in the order they came, and the growth checks owed
    // after the last of them (by sets of present keys).
    hash_node* unplaced_first = nullptr;
    hash_node* unplaced_last = nullptr;
    int32_t unplaced_count = 0;
    int32_t owed_checks = 0;

    enum class key_match { exact, nocase, nocase_same_first };
    int32_t bucket_of(const hash_node* node) const;
    void note_chain(int32_t length);
    static bool matches(const char* node_key, const char* key, key_match match);
    hash_node* exact_node(const char* key, uint32_t fold) const;
    hash_node* first_listed_nocase(const char* key) const;
    hash_node* pick_in_key_bucket(const char* key, key_match match) const;
    hash_node* first_match_in_bucket(int32_t bucket, const char* key, key_match match) const;
    bool index_reserve_one();
    void index_put(hash_node* node);
    void index_erase(const hash_node* node);
    void unlink_node(hash_node* node);

    template <typename Visit>
    void for_each_listed(Visit visit) const;
    char** listed_texts(int32_t* count, bool want_keys) const;
    void release_nodes();
    int32_t needs_resize_placed() const;
    int32_t resize_placed(int32_t direction, int32_t count);
    void place(hash_node* node);
    void place_unplaced();
};
