// The fields of one row of cells or of the list, written one after the other: CSV quoting for ',',
// blanks for tabs and line breaks in a tab-separated row, and the formula guard for cells. Control
// characters are blanks in every row (IsControlCharacter), as in every other output of the program:
// a host comes from the settings file as it was typed there.
// No Windows headers: these build natively too.
#pragma once
#include <cstddef>
#include <cstring>

#include "common/text_rules.h"
#include "probe/row_use.h"

// A spreadsheet takes a cell that begins so for a formula and runs it (a host named
// "=cmd|' /C calc'!A0"); a leading ' makes it text.
inline bool StartsAsFormula(const char *text) { return text[0] != '\0' && strchr("=+-@\t\r", text[0]) != nullptr; }

// Appends one field of a row, with the separator before it unless it is the first.
class RowWriter {
  public:
    RowWriter(char *out, size_t size, char separator, RowUse use)
        : out_(out), size_(size), separator_(separator), use_(use)
    {
        if (size_ > 0)
            out_[0] = '\0';
    }
    void Field(const char *text)
    {
        if (!first_)
            Put(separator_);
        first_ = false;
        if (text == nullptr)
            text = "";
        bool quoted = separator_ == ',' && strpbrk(text, ",\"\r\n") != nullptr;
        if (quoted)
            Put('"');
        if (use_ == RowUse::Cells && StartsAsFormula(text))
            Put('\'');
        for (const char *c = text; *c != '\0'; ++c) {
            if (quoted && *c == '"')
                Put('"');
            if (IsControlCharacter(*c) || (separator_ != ',' && (*c == separator_ || *c == '\r' || *c == '\n')))
                Put(' ');
            else
                Put(*c);
        }
        if (quoted)
            Put('"');
    }
    size_t Length() const { return length_; }

  private:
    void Put(char c)
    {
        if (length_ + 1 >= size_)
            return;  // cut at the field
        out_[length_++] = c;
        out_[length_] = '\0';
    }
    char *out_;
    size_t size_;
    char separator_;
    RowUse use_;
    size_t length_ = 0;
    bool first_ = true;
};
