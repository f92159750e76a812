// KeyValueList: an insertion-ordered linked list of nodes whose key and value
// each hold an owned heap text, a plain word (integer or foreign pointer) or
// nothing, as their tags say. Keys are unique under the list's comparison.
#pragma once

#include <cstdint>

// What a node's key or value slot holds.
enum : int16_t {
    KV_TAG_NONE = 0,   // nothing
    KV_TAG_WORD = 3,   // an integer or a foreign pointer, never released
    KV_TAG_TEXT = 30,  // an owned heap text, released with the node
};

struct KeyValueNode {
    int16_t key_tag;
    intptr_t key;
    int16_t value_tag;
    intptr_t value;
    KeyValueNode* next;
};

class KeyValueList {
public:
    int32_t count = 0;
    int16_t nocase = 0;  // 1: keys compare ignoring ASCII case
    KeyValueNode* tail = nullptr;
    KeyValueNode* head = nullptr;
    int16_t closed = 0;

    KeyValueList() = default;
    ~KeyValueList() { release(); }
    KeyValueList(const KeyValueList&) = delete;
    KeyValueList& operator=(const KeyValueList&) = delete;

    // Resets the header fields (the nodes are not released).
    void init();
    // The first text-keyed node equal to key; with n > 0 only the first
    // min(n, length of key) characters are compared (a prefix match).
    KeyValueNode* find(const char* key, int32_t n) const;
    // The node of key, appended with a copy of the key when new.
    KeyValueNode* add(const char* key);
    // Appends a node keyed by the pointer; null when that pointer is already a key.
    KeyValueNode* addptr(void* pointer);
    KeyValueNode* setint(const char* key, intptr_t value);
    // Adds the key; a null or empty text then answers null and leaves the value.
    KeyValueNode* setstr(const char* key, const char* text);
    char* getstr(const char* key) const;
    intptr_t getint(const char* key) const;
    // Unlinks and releases the first text-keyed node equal to key (first n
    // characters when n > 0); 1 when removed.
    int32_t remove(const char* key, int32_t n);
    KeyValueNode* nth(int32_t n) const;
    // The key or value slot of the n-th node when its tag is set; else null.
    void* nthkey(int32_t n) const;
    void* nthvalue(int32_t n) const;
    // Releases every node; the list becomes empty and case-sensitive again.
    void release();
    void close();

private:
    KeyValueNode* find_pointer(void* pointer) const;
    KeyValueNode* append_node();
    bool keys_equal(const char* node_key, const char* key, int32_t n) const;
};
