// Stack: a fixed-capacity stack of pointers (owned by others) or of heap string
// copies that the stack owns. Slot 0 is the bottom.
#pragma once

#include <cstdint>

class Stack {
public:
    // A capacity of 0 or less gives 100 slots and sets the default-size flag.
    // When the slots cannot be allocated the capacity stays 0.
    explicit Stack(int32_t capacity = 0, int16_t owns_strings = 0);
    ~Stack();
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    // 1 when the slots exist and the capacity is positive.
    int32_t allocated() const;
    // The new item's index; -1 when full, -2 on a string stack.
    int32_t push(void* pointer);
    // Pushes a heap copy; -1 for a null or empty text, on a pointer stack or when
    // full; the current top index when the copy cannot be made.
    int32_t pushstr(const char* text);
    void* peek(int32_t index) const;  // null outside 0 to size - 1
    void* top() const;
    // Removes the top item and returns it unreleased; null when empty.
    void* pop();
    // Removes the top item and hands it to the caller, who releases it.
    char* popstr();
    int32_t size() const { return size_; }
    int32_t capacity() const { return capacity_; }
    int32_t empty() const { return size_ <= 0 ? 1 : 0; }
    int32_t default_size() const { return default_size_; }
    // Releases the items of a string stack and leaves the stack empty.
    void clear();
    // Releases the items of a string stack and the slots; zeroes every field.
    void release();

private:
    void** items_ = nullptr;
    int32_t default_size_ = 0;
    int32_t capacity_ = 0;
    int32_t size_ = 0;
    int16_t owns_strings_ = 0;
};
