// The fixed-capacity Stack behind stack variables, the call-stack trace and the
// expression engine's operand stacks.
#include "incw/stack.h"

#include <cstdlib>
#include <cstring>

Stack::Stack(int32_t capacity, int16_t owns_strings) : owns_strings_(owns_strings) {
    if (capacity <= 0) {
        capacity = 100;
        default_size_ = 1;
    }
    items_ = static_cast<void**>(malloc(sizeof(void*) * static_cast<size_t>(capacity)));
    // With the capacity left at 0, both kinds of push see a full stack and never touch the null
    // slots.
    if (items_ != nullptr) capacity_ = capacity;
}

Stack::~Stack() { release(); }

int32_t Stack::allocated() const { return items_ != nullptr && capacity_ > 0 ? 1 : 0; }

int32_t Stack::push(void* pointer) {
    // Tested first, so a full string stack answers -1, not -2.
    if (size_ >= capacity_) return -1;
    if (owns_strings_) return -2;
    items_[size_] = pointer;
    return size_++;
}

int32_t Stack::pushstr(const char* text) {
    if (text == nullptr || text[0] == '\0' || !owns_strings_ || size_ >= capacity_) return -1;
    char* copy = strdup(text);
    if (copy == nullptr) return size_ - 1;
    items_[size_] = copy;
    return size_++;
}

void* Stack::peek(int32_t index) const {
    if (index < 0 || index >= size_) return nullptr;
    return items_[index];
}

void* Stack::top() const { return size_ > 0 ? items_[size_ - 1] : nullptr; }

void* Stack::pop() {
    if (size_ <= 0) return nullptr;
    // On a string stack the text now belongs to the caller: clear and release only go up to size_
    // and no longer reach it.
    return items_[--size_];
}

char* Stack::popstr() {
    if (size_ <= 0) return nullptr;
    char* text = static_cast<char*>(items_[--size_]);
    items_[size_] = nullptr;
    return text;
}

void Stack::clear() {
    for (int32_t i = 0; i < size_; i++) {
        if (owns_strings_) free(items_[i]);
        items_[i] = nullptr;
    }
    size_ = 0;
}

// Capacity 0 makes later pushes fail, and the null slots make a second call harmless, as when the
// destructor follows an explicit release. The ownership flag is reset last because the loop needs
// it.
void Stack::release() {
    if (items_ != nullptr && owns_strings_) {
        for (int32_t i = 0; i < size_; i++) free(items_[i]);
    }
    free(items_);
    items_ = nullptr;
    default_size_ = 0;
    capacity_ = 0;
    size_ = 0;
    owns_strings_ = 0;
}
