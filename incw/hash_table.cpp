// The hash_table: MD5-folded bucket indices, chains that keep the first key first
// and put later keys right after it, growth by a fixed step, listings in bucket
// order, the index that finds keys by their case-folded text, and the console
// reports (statistics, dump, configuration).
#include "incw/hash_table.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "incw/char_class.h"
#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/dynamic_strings.h"
#include "incw/md5.h"
#include "incw/string_edit.h"
#include "platform/console.h"

namespace {

constexpr int32_t default_bucket_count = 250;
constexpr int32_t histogram_size = 11;  // chain lengths 0 to 9, and 10 or more
constexpr uint32_t first_index_size = 8;

// Puts a node into a bucket: first node of an empty bucket, otherwise right
// after the first node. Returns the bucket's new chain length.
int32_t link_node(hash_node** bucket, hash_node* node) {
    hash_node* first = *bucket;
    if (first == nullptr) {
        node->next = nullptr;
        node->prev = nullptr;
        node->chain_length = 1;
        *bucket = node;
        return 1;
    }
    node->next = first->next;
    node->prev = first;
    if (first->next != nullptr) first->next->prev = node;
    node->chain_length = 0;
    first->next = node;
    return ++first->chain_length;
}

// A node with its key's text in the same block: one allocation, and a look-up
// reads the key from where the node lies.
// Every field is set here: the block is not cleared first.
hash_node* new_node(const char* key) {
    const size_t size = strlen(key) + 1;
    auto* node = static_cast<hash_node*>(malloc(sizeof(hash_node) + size));
    if (node == nullptr) return nullptr;
    *node = hash_node{};
    node->key = reinterpret_cast<char*>(node + 1);
    memcpy(node->key, key, size);
    return node;
}

void release_node(hash_node* node, int16_t is_binary) {
    if (!is_binary) free(node->value);
    free(node);
}

int32_t chain_length_of(const hash_node* first) { return first != nullptr ? first->chain_length : 0; }

// A stable identifier of an object for the listings.
unsigned identifier(const void* object) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(object)); }

bool texts_equal(const char* a, const char* b, int16_t nocase, int32_t length) {
    if (length > 0) {
        size_t n = static_cast<size_t>(length);
        return (nocase ? str_nicmp(a, b, n) : strncmp(a, b, n)) == 0;
    }
    return (nocase ? str_icmp(a, b) : strcmp(a, b)) == 0;
}

// Listings stop at a pending Esc, but only for someone at a terminal: with no
// input every key poll would read as Esc.
bool listing_interrupted() { return term_is_terminal() && console_key_waiting() && console_read_key() == 27; }

void print_rule() { console_printf("%s\n", std::string(70, '-').c_str()); }

const char* bool_word(int16_t flag) { return flag ? "True" : "False"; }

}  // namespace

hash_table::hash_table() : hash_table(default_bucket_count, 0) {}

hash_table::hash_table(int32_t count, int32_t binary) : is_binary(static_cast<int16_t>(binary != 0)) {
    resize_placed(1, count);
}

hash_table::~hash_table() {
    release_nodes();
    free(table);
    table = nullptr;
    used_buckets = 0;
    entries = 0;
    bucket_count = 0;
    node_count = 0;
    longest_chain = 0;
}

uint32_t hash_table::key_digest_hash(const char* key) { return md5_hex_fold(key, strlen(key)); }

uint32_t hash_table::key_fold_hash(const char* key) {
    uint32_t h = 2166136261u;
    for (const char* p = key; *p != '\0'; ++p) {
        h ^= static_cast<unsigned char>(downcase_char(*p));
        h *= 16777619u;
    }
    // Mixed so that the low bits, which choose the slot, depend on every byte.
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

int32_t hash_table::hash_key(const char* key, int32_t count) {
    if (key == nullptr || count < 1) return 0;
    return static_cast<int32_t>(key_digest_hash(key) % static_cast<uint32_t>(count));
}

// Only a key that joins a used bucket counts towards the longest chain.
void hash_table::note_chain(int32_t length) {
    if (length > 1 && length > longest_chain) longest_chain = length;
}

int32_t hash_table::bucket_of(const hash_node* node) const {
    return bucket_count < 1 ? 0 : static_cast<int32_t>(node->key_hash % static_cast<uint32_t>(bucket_count));
}

bool hash_table::matches(const char* node_key, const char* key, key_match match) {
    switch (match) {
    case key_match::exact:
        return strcmp(node_key, key) == 0;
    case key_match::nocase:
        return str_icmp(node_key, key) == 0;
    case key_match::nocase_same_first:
        return node_key[0] == key[0] && str_icmp(node_key, key) == 0;
    }
    return false;
}

hash_node* hash_table::exact_node(const char* key, uint32_t fold) const {
    if (index == nullptr) return nullptr;
    for (uint32_t i = fold & index_mask; index[i].node != nullptr; i = (i + 1) & index_mask) {
        if (index[i].hash == fold && strcmp(index[i].node->key, key) == 0) return index[i].node;
    }
    return nullptr;
}

// The first node in chain order of the bucket that matches the key.
hash_node* hash_table::first_match_in_bucket(int32_t bucket, const char* key, key_match match) const {
    for (hash_node* node = table[bucket]; node != nullptr; node = node->next) {
        if (matches(node->key, key, match)) return node;
    }
    return nullptr;
}

// The node the rules pick in the key's own bucket: the first in chain order that
// matches. Keys differ in case only rarely, so the index answers alone unless a
// case twin of the key is stored; then the chain decides, and a key that is not
// stored itself is digested to find its bucket.
hash_node* hash_table::pick_in_key_bucket(const char* key, key_match match) const {
    if (index == nullptr) return nullptr;
    const uint32_t fold = key_fold_hash(key);
    hash_node* exact = nullptr;
    int32_t matching = 0;
    for (uint32_t i = fold & index_mask; index[i].node != nullptr; i = (i + 1) & index_mask) {
        if (index[i].hash != fold) continue;
        hash_node* node = index[i].node;
        if (strcmp(node->key, key) == 0) {
            if (match == key_match::exact) return node;
            exact = node;
            matching++;
        } else if (match != key_match::exact && matches(node->key, key, match)) {
            matching++;
        }
    }
    if (matching == 0) return nullptr;
    if (exact != nullptr && matching == 1) return exact;
    place_all();
    return first_match_in_bucket(exact != nullptr ? bucket_of(exact) : hash_key(key, bucket_count), key, match);
}

// Makes room in the index for one more node: the slot array doubles when it
// would be more than half full. False when that allocation fails.
bool hash_table::index_reserve_one() {
    const uint32_t size = index == nullptr ? 0 : index_mask + 1;
    if (static_cast<uint32_t>(index_used + 1) * 2 <= size) return true;
    const uint32_t new_size = size == 0 ? first_index_size : size * 2;
    auto* slots = static_cast<hash_index_slot*>(calloc(new_size, sizeof(hash_index_slot)));
    if (slots == nullptr) return false;
    hash_index_slot* old = index;
    index = slots;
    index_mask = new_size - 1;
    index_used = 0;
    for (uint32_t i = 0; i < size; i++) {
        if (old[i].node != nullptr) index_put(old[i].node);
    }
    free(old);
    return true;
}

void hash_table::index_put(hash_node* node) {
    uint32_t i = node->fold_hash & index_mask;
    while (index[i].node != nullptr) i = (i + 1) & index_mask;
    index[i] = {node, node->fold_hash};
    index_used++;
}

// Empties the node's slot and moves later slots of its probe run back, so that
// every run stays unbroken without markers for emptied slots.
void hash_table::index_erase(const hash_node* node) {
    uint32_t hole = node->fold_hash & index_mask;
    while (index[hole].node != node) hole = (hole + 1) & index_mask;
    for (uint32_t i = (hole + 1) & index_mask; index[i].node != nullptr; i = (i + 1) & index_mask) {
        const uint32_t home = index[i].hash & index_mask;
        // The slot may fill the hole unless its home lies cyclically in (hole, i].
        const bool home_after_hole = ((i - home) & index_mask) < ((i - hole) & index_mask);
        if (home_after_hole) continue;
        index[hole] = index[i];
        hole = i;
    }
    index[hole] = {nullptr, 0};
    index_used--;
}

// Places a node whose key is digested: first in an empty bucket, else right
// after the bucket's first node.
void hash_table::place(hash_node* node) {
    hash_node** bucket = &table[bucket_of(node)];
    if (*bucket == nullptr) used_buckets++;
    int32_t length = link_node(bucket, node);
    note_chain(length);
    entries++;
    node_count++;
}

// Places the unplaced keys in the order they came, each after the growth checks
// that preceded it, then makes the checks owed since the last: the buckets are
// those the sets would have made had they placed each key at once.
void hash_table::place_unplaced() {
    hash_node* node = unplaced_first;
    unplaced_first = unplaced_last = nullptr;
    unplaced_count = 0;
    while (node != nullptr) {
        hash_node* next = node->next;
        for (int32_t k = node->chain_length; k > 0; k--) resize_placed(needs_resize_placed(), 0);
        node->key_hash = key_digest_hash(node->key);
        place(node);
        node = next;
    }
    for (; owed_checks > 0; owed_checks--) resize_placed(needs_resize_placed(), 0);
}

int32_t hash_table::set(const char* key, const char* value, int16_t grow) {
    if (key == nullptr || table == nullptr) return 0;
    if (!defer_placement) place_all();
    // A growth check comes before the key is sought; it changes only the
    // buckets, so it is made after the search here, or owed while keys wait.
    const uint32_t fold = key_fold_hash(key);
    hash_node* found = exact_node(key, fold);
    const bool waiting = unplaced_first != nullptr;
    if (grow && waiting && found != nullptr) owed_checks++;
    if (grow && !waiting && (found != nullptr || !defer_placement)) resize_placed(needs_resize_placed(), 0);
    if (hash_node* node = found) {
        if (is_binary) {
            node->raw = reinterpret_cast<intptr_t>(value);
            return 1;
        }
        char* copy = strdup(value != nullptr ? value : "");
        if (copy == nullptr) return 0;
        free(node->value);
        node->value = copy;
        return 1;
    }
    // A key that could not be added still made its growth check.
    auto refuse = [&]() {
        if (grow && defer_placement) owed_checks++;
        return 0;
    };
    if (!index_reserve_one()) return refuse();
    hash_node* node = new_node(key);
    if (node == nullptr) return refuse();
    if (is_binary) {
        node->raw = reinterpret_cast<intptr_t>(value);
    } else if ((node->value = strdup(value != nullptr ? value : "")) == nullptr) {
        release_node(node, is_binary);
        return refuse();
    }
    node->fold_hash = fold;
    index_put(node);
    if (defer_placement) {
        node->chain_length = (grow ? 1 : 0) + owed_checks;
        owed_checks = 0;
        node->next = nullptr;
        if (unplaced_last != nullptr) {
            unplaced_last->next = node;
        } else {
            unplaced_first = node;
        }
        unplaced_last = node;
        unplaced_count++;
        return 1;
    }
    node->key_hash = key_digest_hash(key);
    place(node);
    return 1;
}

hash_node* hash_table::find_node(const char* key) const {
    if (key == nullptr || table == nullptr) return nullptr;
    return pick_in_key_bucket(key, key_match::nocase_same_first);
}

int32_t hash_table::get(const char* key, char** value) const {
    hash_node* node = find_node(key);
    if (value != nullptr) *value = node != nullptr ? node->value : nullptr;
    return node != nullptr ? 1 : 0;
}

// Takes the node out of its chain; the next node inherits the first node's
// chain length when the first node goes.
void hash_table::unlink_node(hash_node* node) {
    hash_node** bucket = &table[bucket_of(node)];
    if (node->next != nullptr) node->next->prev = node->prev;
    if (node->prev != nullptr) {
        node->prev->next = node->next;
        (*bucket)->chain_length--;
        return;
    }
    *bucket = node->next;
    if (node->next != nullptr) {
        node->next->chain_length = node->chain_length - 1;
    } else {
        used_buckets--;
    }
}

int32_t hash_table::remove(const char* key) {
    if (key == nullptr || table == nullptr) return 0;
    place_all();
    hash_node* node = pick_in_key_bucket(key, ignore_case ? key_match::nocase : key_match::exact);
    if (node == nullptr) return 0;
    unlink_node(node);
    index_erase(node);
    release_node(node, is_binary);
    entries--;
    node_count--;
    return 1;
}

int32_t hash_table::find_key(const char* key, char** value, int16_t nocase) const {
    if (value != nullptr) *value = nullptr;
    if (key == nullptr || key[0] == '\0' || is_binary || table == nullptr) return 0;
    hash_node* found = nocase ? first_listed_nocase(key) : exact_node(key, key_fold_hash(key));
    if (found == nullptr) return 0;
    if (value != nullptr) *value = found->value;
    return 1;
}

// The first node in listing order whose key equals the key ignoring case: of
// the index's candidates, the one in the lowest bucket, and when several share
// that bucket, the first of them in its chain.
hash_node* hash_table::first_listed_nocase(const char* key) const {
    if (index == nullptr) return nullptr;
    place_all();
    const uint32_t fold = key_fold_hash(key);
    hash_node* lowest = nullptr;
    int32_t lowest_bucket = 0;
    int32_t in_lowest_bucket = 0;
    for (uint32_t i = fold & index_mask; index[i].node != nullptr; i = (i + 1) & index_mask) {
        hash_node* node = index[i].node;
        if (index[i].hash != fold || str_icmp(node->key, key) != 0) continue;
        const int32_t bucket = bucket_of(node);
        if (lowest == nullptr || bucket < lowest_bucket) {
            lowest = node;
            lowest_bucket = bucket;
            in_lowest_bucket = 1;
        } else if (bucket == lowest_bucket) {
            in_lowest_bucket++;
        }
    }
    if (in_lowest_bucket > 1) return first_match_in_bucket(lowest_bucket, key, key_match::nocase);
    return lowest;
}

// Calls visit(node) for every entry in listing order: buckets in order, only
// those whose first node counts a chain, chain order, entries with a value.
template <typename Visit>
void hash_table::for_each_listed(Visit visit) const {
    if (table == nullptr) return;
    place_all();
    for (int32_t i = 0; i < bucket_count; i++) {
        if (chain_length_of(table[i]) <= 0) continue;
        for (hash_node* node = table[i]; node != nullptr; node = node->next) {
            if (is_binary || node->value != nullptr) visit(node);
        }
    }
}

const char* hash_table::find_by_value(const char* text, int16_t nocase, int32_t length,
                                      int32_t occurrence) const {
    if (text == nullptr || text[0] == '\0' || is_binary) return nullptr;
    if (occurrence < 1) occurrence = 1;
    const char* found = nullptr;
    int32_t seen = 0;
    for_each_listed([&](const hash_node* node) {
        if (found == nullptr && texts_equal(node->value, text, nocase, length) && ++seen == occurrence) {
            found = node->key;
        }
    });
    return found;
}

char** hash_table::listed_texts(int32_t* count, bool want_keys) const {
    if (count != nullptr) *count = 0;
    if (count == nullptr || is_binary) return nullptr;
    std::vector<const char*> texts;
    for_each_listed([&](const hash_node* node) { texts.push_back(want_keys ? node->key : node->value); });
    if (texts.empty()) return nullptr;
    char** items = static_cast<char**>(calloc(texts.size(), sizeof(char*)));
    if (items == nullptr) return nullptr;
    int32_t made = static_cast<int32_t>(texts.size());
    for (int32_t i = 0; i < made; i++) {
        items[i] = strdup(texts[static_cast<size_t>(i)]);
        if (items[i] == nullptr) {
            free_string_array(&items, made);
            return nullptr;
        }
    }
    *count = made;
    return items;
}

char** hash_table::keys(int32_t* count) const { return listed_texts(count, true); }

char** hash_table::values(int32_t* count) const { return listed_texts(count, false); }

int32_t hash_table::keys_and_values(char*** key_slot, char*** value_slot) const {
    if (key_slot == nullptr || value_slot == nullptr) return 0;
    if (*key_slot != nullptr || *value_slot != nullptr || is_binary) return 0;
    int32_t key_count = 0;
    int32_t value_count = 0;
    char** key_items = keys(&key_count);
    char** value_items = values(&value_count);
    if (key_count != value_count) {  // only when an allocation failed
        free_string_array(&key_items, key_count);
        free_string_array(&value_items, value_count);
        return 0;
    }
    *key_slot = key_items;
    *value_slot = value_items;
    return key_count;
}

int32_t hash_table::trim_values(const char* set, int32_t mode) {
    if (is_binary) return 0;
    if (set == nullptr || set[0] == '\0') set = "\t ";
    for_each_listed([&](hash_node* node) {
        if (mode == 1) {
            ltrim_set(node->value, set);
        } else if (mode == 2) {
            rtrim_set(node->value, set);
        } else {
            trim_set(node->value, set);
        }
    });
    return 0;
}

void hash_table::release_nodes() {
    while (unplaced_first != nullptr) {
        hash_node* next = unplaced_first->next;
        release_node(unplaced_first, is_binary);
        unplaced_first = next;
    }
    unplaced_last = nullptr;
    unplaced_count = 0;
    owed_checks = 0;
    if (table == nullptr) return;
    for (int32_t i = 0; i < bucket_count; i++) {
        hash_node* node = table[i];
        while (node != nullptr) {
            hash_node* next = node->next;
            release_node(node, is_binary);
            node = next;
        }
        table[i] = nullptr;
    }
    free(index);
    index = nullptr;
    index_mask = 0;
    index_used = 0;
}

int32_t hash_table::clear() {
    release_nodes();
    used_buckets = 0;
    entries = 0;
    node_count = 0;
    longest_chain = 0;
    return 1;
}

int32_t hash_table::needs_resize() const {
    place_all();
    return needs_resize_placed();
}

int32_t hash_table::resize(int32_t direction, int32_t count) {
    place_all();
    return resize_placed(direction, count);
}

int32_t hash_table::needs_resize_placed() const {
    if (bucket_count < 200 || table == nullptr || used_buckets <= 0) return 0;
    if (bucket_count >= 2 * used_buckets) return 0;
    return static_cast<double>(entries) / static_cast<double>(used_buckets) > load_limit ? 1 : 0;
}

int32_t hash_table::resize_placed(int32_t direction, int32_t count) {
    if (direction == 0) return 0;
    int32_t new_count;
    if (table == nullptr) {
        new_count = count < 1 ? default_bucket_count : count;
    } else if (direction > 0) {
        new_count = grow_step < 1 ? bucket_count * 2 : bucket_count + grow_step;
    } else {
        new_count = bucket_count / 2 < grow_step ? grow_step : bucket_count / 2;
    }
    hash_node** new_table = static_cast<hash_node**>(calloc(static_cast<size_t>(new_count), sizeof(hash_node*)));
    if (new_table == nullptr) return 0;
    node_count = 0;
    longest_chain = 0;
    if (table != nullptr) {
        for (int32_t i = 0; i < bucket_count; i++) {
            hash_node* node = table[i];
            while (node != nullptr) {
                hash_node* next = node->next;
                int32_t at = static_cast<int32_t>(node->key_hash % static_cast<uint32_t>(new_count));
                int32_t length = link_node(&new_table[at], node);
                note_chain(length);
                node_count++;
                node = next;
            }
        }
    }
    free(table);
    table = new_table;
    bucket_count = new_count;
    return 1;
}

void hash_table::print_statistics() const {
    place_all();
    int32_t histogram[histogram_size] = {};
    long total = 0;
    long non_empty = 0;
    for (int32_t i = 0; table != nullptr && i < bucket_count; i++) {
        int32_t length = chain_length_of(table[i]);
        histogram[length < histogram_size - 1 ? length : histogram_size - 1]++;
        total += length;
        if (length > 0) non_empty++;
    }
    double use = bucket_count > 0 ? 100.0 * static_cast<double>(non_empty) / bucket_count : 0.0;
    console_printf("%li entries in table, %li bucket(s) (%.2f%% use)\n", static_cast<long>(node_count),
                   static_cast<long>(bucket_count), use);
    long shown = 0;
    for (int32_t j = 0; j < histogram_size; j++) {
        console_printf("Buckets with %2li or more entries: %li\t", static_cast<long>(j),
                       static_cast<long>(histogram[j]));
        long line_total = j < histogram_size - 1 ? static_cast<long>(j) * histogram[j] : total - shown;
        shown += line_total;
        console_printf("(Total: %li)\n", line_total);
    }
    double mean = non_empty > 0 ? static_cast<double>(total) / static_cast<double>(non_empty) : 0.0;
    console_printf("Mean search distance per entry: %.2f\n", mean);
}

void hash_table::dump(int32_t limit, int16_t html, int16_t brief) const {
    place_all();
    if (html) console_printf("<pre>\n");
    if (!brief) {
        console_set_fg(CONSOLE_YELLOW);
        print_rule();
        console_printf("hash_table object:0x%x size:%li\n", identifier(this), static_cast<long>(bucket_count));
        print_rule();
        console_reset_attr();
    }
    int32_t end = limit > 0 && limit < bucket_count ? limit : bucket_count;
    long listed = 0;
    for (int32_t i = 0; table != nullptr && i < end; i++) {
        if (listing_interrupted()) break;
        const hash_node* first = table[i];
        if (chain_length_of(first) <= 0) continue;
        listed++;
        if (!brief) {
            console_set_fg(CONSOLE_CYAN);
            console_printf("Bucket(%li) Node: 0x%x chained nodes:%li\n", static_cast<long>(i), identifier(first),
                           static_cast<long>(first->chain_length));
            console_reset_attr();
        }
        long number = 1;
        for (const hash_node* node = first; node != nullptr; node = node->next, number++) {
            const char* key = node->key;
            if (brief) {
                if (is_binary) {
                    console_printf("%.30s %li\n", key != nullptr ? key : "", static_cast<long>(node->raw));
                } else {
                    console_printf("%.30s %.40s\n", key != nullptr ? key : "",
                                   node->value != nullptr ? node->value : "");
                }
                continue;
            }
            console_printf("   %li: 0x%x key:'%s' => '", number, identifier(node), key != nullptr ? key : "[null]");
            if (is_binary) {
                console_printf("%li\n", static_cast<long>(node->raw));
            } else if (node->value != nullptr && strlen(node->value) > 20) {
                console_printf("%-.30s...'\n", node->value);
            } else {
                console_printf("%-.30s'\n", node->value != nullptr ? node->value : "[null]");
            }
        }
    }
    if (!brief) {
        console_set_fg(CONSOLE_YELLOW);
        double share = bucket_count > 0 ? 100.0 * static_cast<double>(listed) / bucket_count : 0.0;
        console_printf("\nHash Table Statistics:\n");
        console_printf("Root size:%li Found:%li (%.2f%%) Max depth:%li Nodes:%li\n", static_cast<long>(bucket_count),
                       listed, share, static_cast<long>(longest_chain), static_cast<long>(node_count));
        print_rule();
        console_reset_attr();
    }
    if (html) console_printf("</pre>\n");
}

void hash_table::print_config(int32_t limit) const {
    place_all();
    if (table == nullptr) {
        console_printf("table:\t\tNULL\n");
        console_printf("table size:\t%li\n", static_cast<long>(bucket_count));
        return;
    }
    console_printf("table array:\t0x%x\n", identifier(table));
    console_printf("table size:\t%li\n", static_cast<long>(bucket_count));
    console_printf("bucket_count:\t%li\n", static_cast<long>(node_count));
    console_printf("total nodes:\t%li\n", static_cast<long>(entries));
    console_printf("max_depth:\t%li\n", static_cast<long>(longest_chain));
    console_printf("is_binary:\t%s\n", bool_word(is_binary));
    console_printf("ignore_case:\t%s\n", bool_word(ignore_case));
    int32_t end = limit < bucket_count ? limit : bucket_count;
    for (int32_t i = 0; i < end; i++) {
        const hash_node* first = table[i];
        console_printf("root node: %i->0x%x '%.40s'\n", static_cast<int>(i), identifier(first),
                       first != nullptr ? first->key : "");
    }
}
