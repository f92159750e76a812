// Buffer: a string builder that collects characters in a fixed block and appends
// the block to a growing heap text whenever it fills, so that long texts cost one
// reallocation per block. Also its free-function twin, the chunk pair.
#pragma once

#include <cstddef>
#include <cstdint>

class Buffer {
public:
    // Block size 8192; block size 0 when the block cannot be allocated.
    Buffer();
    // A block of the given size (8192 when below 1); a fatal fault when neither
    // that nor a default block can be allocated.
    explicit Buffer(int32_t size);
    // Releases the block and a built text that was not detached.
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Appends the text, flushing whenever the block fills. A null text or a
    // Buffer without a block is a fatal fault.
    void addstr(const char* text);
    void addchar(char c);
    // The characters added since the last flush (a terminated text).
    char* getbuf() { return block_; }
    // Appends the block to the built text and empties the block.
    void flush();
    // Flushes and hands the built text ("" when nothing was added) to the caller,
    // who releases it; the Buffer starts afresh. Null without a block.
    char* detach();

    int32_t block_size() const { return block_size_; }
    int32_t fill() const { return fill_; }
    uint32_t add_count() const { return add_count_; }
    uint32_t flush_count() const { return flush_count_; }

private:
    int32_t block_size_ = 0;
    int32_t fill_ = 0;
    char* block_ = nullptr;
    char* built_ = nullptr;
    size_t built_length_ = 0;    // strlen(built_), kept so that a flush costs no scan
    size_t built_capacity_ = 0;  // bytes allocated for built_; grows by doubling
    uint32_t add_count_ = 0;
    uint32_t flush_count_ = 0;
};

// Copies the text into the chunk (chunk_size + 1 bytes) at *fill; whenever the
// chunk fills it is appended to the dynamic string in *built. A null text or chunk
// does nothing.
void chunk_addstr(char** built, const char* text, char* chunk, int32_t* fill, int32_t chunk_size);
// Appends the chunk's *fill characters to *built, clears them and sets *fill to 0.
// 1 when the chunk is null or empty (nothing appended), else 0.
int32_t chunk_flush(char** built, char* chunk, int32_t* fill);
