// The Buffer string builder and the chunk pair, its twin for callers that keep
// the built text and the chunk in their own variables.
#include "incw/buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incw/dynamic_strings.h"
#include "incw/source_line.h"

namespace {

constexpr int32_t default_block_size = 8192;

// The block holds a terminated text; only its first byte needs clearing, so a
// large block costs no more than a small one.
char* empty_block(int32_t size) {
    char* block = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
    if (block != nullptr) block[0] = '\0';
    return block;
}

}  // namespace

Buffer::Buffer() {
    block_ = empty_block(default_block_size);
    if (block_ != nullptr) block_size_ = default_block_size;
}

Buffer::Buffer(int32_t size) {
    if (size < 1) size = default_block_size;  // a zero block size could never take a character
    block_ = empty_block(size);
    if (block_ == nullptr) {
        size = default_block_size;
        block_ = empty_block(size);
    }
    if (block_ == nullptr) fatal_exit("FATAL: Malloc failed in ::Buffer()", 0);
    block_size_ = size;
}

Buffer::~Buffer() {
    free(block_);
    free(built_);
    block_ = nullptr;
    built_ = nullptr;
    built_length_ = built_capacity_ = 0;
    block_size_ = 0;
    fill_ = 0;
    add_count_ = 0;
    flush_count_ = 0;
}

void Buffer::addstr(const char* text) {
    SOURCE_LINE();
    if (text == nullptr || block_size_ <= 0) {
        printf("FATAL: Buffer::addstr() s:%s buflen:%li\n", text != nullptr ? text : "(null)",
               static_cast<long>(block_size_));
        fatal_exit(nullptr, 0);
    }
    add_count_++;
    size_t remaining = strlen(text);
    while (remaining > 0) {
        size_t room = static_cast<size_t>(block_size_ - fill_);
        size_t take = remaining < room ? remaining : room;
        memcpy(block_ + fill_, text, take);
        fill_ += static_cast<int32_t>(take);
        block_[fill_] = '\0';
        text += take;
        remaining -= take;
        if (fill_ >= block_size_) flush();
    }
}

void Buffer::addchar(char c) {
    SOURCE_LINE();
    if (block_size_ <= 0) return;
    add_count_++;
    block_[fill_++] = c;
    block_[fill_] = '\0';
    if (fill_ >= block_size_) flush();
}

void Buffer::flush() {
    if (block_size_ <= 0) return;
    flush_count_++;
    // The built text grows by doubling, or by a sixteenth when memory is short: a
    // long text must not be copied once per block.
    size_t needed = built_length_ + static_cast<size_t>(fill_) + 1;
    if (needed > built_capacity_) {
        size_t capacity = built_capacity_ * 2 > needed ? built_capacity_ * 2 : needed;
        char* grown = static_cast<char*>(realloc(built_, capacity));
        if (grown == nullptr && capacity > needed)
            grown = static_cast<char*>(realloc(built_, capacity = needed + needed / 16));
        if (grown == nullptr) fatal_exit("FATAL: Malloc failed in ::Buffer()", 0);
        built_ = grown;
        built_capacity_ = capacity;
    }
    memcpy(built_ + built_length_, block_, static_cast<size_t>(fill_));
    built_length_ += strnlen(block_, static_cast<size_t>(fill_));  // as strlen would find it
    built_[built_length_] = '\0';
    block_[0] = '\0';
    fill_ = 0;
}

char* Buffer::detach() {
    if (block_size_ <= 0) return nullptr;
    flush();
    char* text = built_;
    built_ = nullptr;
    built_length_ = built_capacity_ = 0;
    return text;
}

void chunk_addstr(char** built, const char* text, char* chunk, int32_t* fill, int32_t chunk_size) {
    SOURCE_LINE();
    if (text == nullptr || chunk == nullptr || fill == nullptr || chunk_size < 1) return;
    for (; *text != '\0'; text++) {
        chunk[(*fill)++] = *text;
        if (*fill >= chunk_size) {
            chunk[*fill] = '\0';
            chunk_flush(built, chunk, fill);
        }
    }
}

int32_t chunk_flush(char** built, char* chunk, int32_t* fill) {
    if (fill == nullptr) return 1;
    if (chunk == nullptr || chunk[0] == '\0' || *fill <= 0) {
        *fill = 0;
        return 1;
    }
    append_dynamic(built, chunk, *fill);
    memset(chunk, 0, static_cast<size_t>(*fill));
    *fill = 0;
    return 0;
}
