// The help file's format: plain text; a line "= Title" starts a topic, the first is the contents.
// No Windows headers: it builds natively too.
#pragma once
#include <cstddef>

// One topic as two pieces of its file's text. Each piece is followed there by a NUL that its
// length does not count (the file itself may hold NUL bytes).
struct HelpTopic {
    size_t titleStart;
    size_t titleLength;
    size_t bodyStart;
    size_t bodyLength;  // lines ended with CR LF, as an edit control shows them
};

// A parsed help file: the text and the topics in two heap blocks, freed by FreeHelpTopics.
struct HelpTopics {
    char *text = nullptr;
    HelpTopic *topics = nullptr;
    size_t count = 0;
};

// Text before the first title line is dropped; a file with no title line is one "Contents" topic.
// Lines end at LF (or the end), with a CR before it taken off. Returns false, with parsed empty,
// when there is no memory for it. Whatever parsed held before is freed.
bool ParseHelpTopics(const char *content, size_t size, HelpTopics &parsed);
void FreeHelpTopics(HelpTopics &parsed);

// The width the file was wrapped to when written, in characters: the longest length that at least
// one in ten of its lines that are not empty reach (the longest line, in a file of fewer than 20),
// so that a few lines written past the margin do not hide the soft wraps of all the others.
// Lines past kWidestWrap count as that long.
constexpr size_t kWidestWrap = 4096;
size_t HelpWrapWidth(const char *content, size_t size);

// Flows a topic's body to whatever width shows it: a line that was only wrapped because its first
// word did not fit on the line before, within wrapWidth, is joined to that line with one blank.
// Joined are the lines of a paragraph (lines that do not begin with a blank) and a list item's
// ("- " or a number and ". ") lines indented as far as the item's text. Blank lines, other
// indented lines, list items themselves, a line after a short one (a heading), and a line that
// begins with a digit or a quote after one that ends a sentence (the next entry of a list of codes
// or messages) keep their own line. Writes at most outSize - 1 characters and a NUL (outSize > 0); the flowed text is never
// longer than text, so length + 1 always holds it. Returns the characters written.
size_t FlowHelpText(const char *text, size_t length, size_t wrapWidth, char *out, size_t outSize);
