// The KeyValueList behind preprocessor definitions, struct members and small
// name tables.
#include "incw/keyvalue_list.h"

#include <cstdlib>
#include <cstring>

#include "incw/dynamic_strings.h"

namespace {

// The low six bits of a tag say what a slot holds, and any higher bits are ignored. Freeing, key
// lookup and getstr depend on these tests, so a slot and its tag must change together: a text tag
// on a foreign pointer would get that pointer freed.
bool holds_text(int16_t tag) { return (tag & 63) == KV_TAG_TEXT; }
bool holds_word(int16_t tag) { return (tag & 63) == KV_TAG_WORD; }
// Both kinds of content pass: 3 & 0x1e is 2 and 30 & 0x1e is 30, while KV_TAG_NONE gives 0.
bool tag_set(int16_t tag) { return (tag & 0x1e) != 0; }  // bits 1 to 4

const char* text_of(intptr_t slot) { return reinterpret_cast<const char*>(slot); }

void release_value(KeyValueNode* node) {
    if (holds_text(node->value_tag)) free(reinterpret_cast<char*>(node->value));
    // Clearing slot and tag keeps a later release from freeing the same text twice.
    node->value = 0;
    node->value_tag = KV_TAG_NONE;
}

// Does not unlink: the caller must first take the node out of the chain or save its next pointer.
void release_node(KeyValueNode* node) {
    if (holds_text(node->key_tag)) free(reinterpret_cast<char*>(node->key));
    release_value(node);
    free(node);
}

}  // namespace

void KeyValueList::init() {
    count = 0;
    nocase = 0;
    head = nullptr;
    tail = nullptr;
    closed = 0;
}

// n <= 0 compares whole keys; n > 0 compares the first n characters.
bool KeyValueList::keys_equal(const char* node_key, const char* key, int32_t n) const {
    if (n <= 0) return (nocase ? str_icmp(node_key, key) : strcmp(node_key, key)) == 0;
    size_t limit = static_cast<size_t>(n);
    return (nocase ? str_nicmp(node_key, key, limit) : strncmp(node_key, key, limit)) == 0;
}

KeyValueNode* KeyValueList::find(const char* key, int32_t n) const {
    if (key == nullptr || key[0] == '\0') return nullptr;
    if (n > 0) {
        size_t length = strlen(key);
        // Cutting n to the key's length keeps the terminator out of the comparison: key "ab" with
        // n = 5 compares 2 characters and so matches "abc".
        if (length < static_cast<size_t>(n)) n = static_cast<int32_t>(length);
    }
    for (KeyValueNode* node = head; node != nullptr; node = node->next) {
        if (holds_text(node->key_tag) && keys_equal(text_of(node->key), key, n)) return node;
    }
    return nullptr;
}

KeyValueNode* KeyValueList::find_pointer(void* pointer) const {
    for (KeyValueNode* node = head; node != nullptr; node = node->next) {
        // The tag test comes first because a text key's address could equal the pointer sought.
        if (holds_word(node->key_tag) && node->key == reinterpret_cast<intptr_t>(pointer)) return node;
    }
    return nullptr;
}

KeyValueNode* KeyValueList::append_node() {
    // Zeroed memory makes both tags KV_TAG_NONE and next null, so the node is valid before its key
    // is set.
    KeyValueNode* node = static_cast<KeyValueNode*>(calloc(1, sizeof(KeyValueNode)));
    if (node == nullptr) return nullptr;
    if (tail != nullptr) {
        tail->next = node;
    } else {
        head = node;
    }
    tail = node;
    count++;
    return node;
}

KeyValueNode* KeyValueList::add(const char* key) {
    if (key == nullptr || key[0] == '\0') return nullptr;
    KeyValueNode* node = find(key, 0);
    if (node != nullptr) return node;
    // The key is copied before a node is appended, so a failed allocation leaves the list
    // unchanged.
    char* copy = strdup(key);
    if (copy == nullptr) return nullptr;
    node = append_node();
    if (node == nullptr) {
        free(copy);
        return nullptr;
    }
    node->key_tag = KV_TAG_TEXT;
    node->key = reinterpret_cast<intptr_t>(copy);
    return node;
}

KeyValueNode* KeyValueList::addptr(void* pointer) {
    if (find_pointer(pointer) != nullptr) return nullptr;
    KeyValueNode* node = append_node();
    if (node == nullptr) return nullptr;
    node->key_tag = KV_TAG_WORD;
    node->key = reinterpret_cast<intptr_t>(pointer);
    return node;
}

KeyValueNode* KeyValueList::setint(const char* key, intptr_t value) {
    KeyValueNode* node = add(key);
    if (node == nullptr) return nullptr;
    release_value(node);  // a text value would otherwise be lost
    node->value_tag = KV_TAG_WORD;
    node->value = value;
    return node;
}

KeyValueNode* KeyValueList::setstr(const char* key, const char* text) {
    KeyValueNode* node = add(key);
    if (node == nullptr || text == nullptr || text[0] == '\0') return nullptr;
    // Copying before the old value is released keeps that value when memory runs out, and lets
    // text point into the value being replaced.
    char* copy = strdup(text);
    if (copy == nullptr) return nullptr;
    release_value(node);
    node->value_tag = KV_TAG_TEXT;
    node->value = reinterpret_cast<intptr_t>(copy);
    return node;
}

// The text stays owned by the list; replacing the value or removing the node frees it.
char* KeyValueList::getstr(const char* key) const {
    KeyValueNode* node = find(key, 0);
    if (node == nullptr || !holds_text(node->value_tag)) return nullptr;
    return reinterpret_cast<char*>(node->value);
}

// A missing key and a stored 0 both answer 0.
intptr_t KeyValueList::getint(const char* key) const {
    KeyValueNode* node = find(key, 0);
    return node != nullptr ? node->value : 0;
}

int32_t KeyValueList::remove(const char* key, int32_t n) {
    if (key == nullptr) return 0;
    KeyValueNode* previous = nullptr;
    for (KeyValueNode* node = head; node != nullptr; previous = node, node = node->next) {
        // Here n is used as given, not cut to the key's length as in find.
        if (!holds_text(node->key_tag) || !keys_equal(text_of(node->key), key, n)) continue;
        if (previous != nullptr) {
            previous->next = node->next;
        } else {
            head = node->next;
        }
        // When the only node goes, previous is null, so head and tail both become null and
        // append_node starts afresh.
        if (tail == node) tail = previous;
        release_node(node);
        count--;
        return 1;
    }
    return 0;
}

// Counts from 0 and walks from the head, so the cost grows with n; past the end it answers null.
KeyValueNode* KeyValueList::nth(int32_t n) const {
    if (n < 0) return nullptr;
    KeyValueNode* node = head;
    for (; node != nullptr && n > 0; n--) node = node->next;
    return node;
}

void* KeyValueList::nthkey(int32_t n) const {
    KeyValueNode* node = nth(n);
    // A stored word of 0 also comes back as null, just like an unset slot.
    if (node == nullptr || !tag_set(node->key_tag)) return nullptr;
    return reinterpret_cast<void*>(node->key);
}

void* KeyValueList::nthvalue(int32_t n) const {
    KeyValueNode* node = nth(n);
    if (node == nullptr || !tag_set(node->value_tag)) return nullptr;
    return reinterpret_cast<void*>(node->value);
}

void KeyValueList::release() {
    KeyValueNode* node = head;
    while (node != nullptr) {
        // The next pointer must be read before the node is freed.
        KeyValueNode* next = node->next;
        release_node(node);
        node = next;
    }
    // With the head cleared, a second release, such as the destructor's after close, finds nothing
    // to free.
    head = nullptr;
    tail = nullptr;
    count = 0;
    nocase = 0;
}

void KeyValueList::close() {
    release();
    closed = 1;
}
