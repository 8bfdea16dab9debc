// What the fuzz targets share: the input's texts copied into heap blocks of their exact length, so
// that AddressSanitizer sees any read past a terminator, and output fields with a canary byte
// after them, so that a write one past the field fails even where the sanitizer would not look.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

// A property that fails ends the run; libFuzzer keeps the input that made it fail.
#define FUZZ_CHECK(condition) ((condition) ? (void)0 : FuzzFailed(#condition, __FILE__, __LINE__))

[[noreturn]] inline void FuzzFailed(const char *what, const char *file, int line)
{
    fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
    abort();
}

// The C string the rules see: the bytes up to the first NUL.
inline std::string CText(const std::string &bytes) { return std::string(bytes.c_str()); }

// A C string in a heap block of exactly its length and the terminator.
class HeapText {
  public:
    explicit HeapText(const std::string &text) : text_(CText(text)), block_(new char[text_.size() + 1])
    {
        memcpy(block_, text_.c_str(), text_.size() + 1);
    }
    ~HeapText() { delete[] block_; }
    HeapText(const HeapText &) = delete;
    HeapText &operator=(const HeapText &) = delete;

    const char *c_str() const { return block_; }
    const std::string &text() const { return text_; }

  private:
    std::string text_;
    char *block_;
};

// An output field of size bytes, filled with a non-zero byte so that a missing terminator shows,
// followed by one canary byte in the same heap block; anything further is outside the block.
class Field {
  public:
    static constexpr char kCanary = static_cast<char>(0xA5);
    static constexpr char kFill = static_cast<char>(0x5A);

    explicit Field(size_t size) : size_(size), block_(new char[size + 1])
    {
        memset(block_, kFill, size);
        block_[size] = kCanary;
    }
    ~Field() { delete[] block_; }
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    char *data() { return block_; }
    size_t size() const { return size_; }
    bool CanaryIntact() const { return block_[size_] == kCanary; }
    bool Terminated() const { return memchr(block_, '\0', size_) != nullptr; }
    // The text up to the terminator; empty for a field of no size.
    std::string text() const { return size_ == 0 ? std::string() : std::string(block_, strnlen(block_, size_)); }

  private:
    size_t size_;
    char *block_;
};

// What every bounded writer owes its field: the canary untouched and, for a field with room, a
// terminator within it and a returned length that is the text's.
inline void CheckWritten(const Field &field, size_t returned)
{
    FUZZ_CHECK(field.CanaryIntact());
    if (field.size() == 0) {
        FUZZ_CHECK(returned == 0);
        return;
    }
    FUZZ_CHECK(field.Terminated());
    FUZZ_CHECK(returned == field.text().size());
    FUZZ_CHECK(returned <= field.size() - 1);
}

// The text cut as a field of size bytes holds it.
inline std::string CutTo(const std::string &text, size_t size)
{
    return size == 0 ? std::string() : text.substr(0, size - 1);
}

// The pieces of text between separators, empty pieces skipped: the splitting rule by another road.
inline std::vector<std::string> PiecesOf(const std::string &text, char sep)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c != sep) {
            piece += c;
            continue;
        }
        if (!piece.empty())
            pieces.push_back(piece);
        piece.clear();
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string text)
{
    for (char &c : text)
        c = LowerAscii(c);
    return text;
}
