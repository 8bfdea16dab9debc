// One entry of the button list, "%s;%s;%d": window title, child text, control identifier. No
// Windows headers here: the entry rule builds natively too.
#pragma once
#include <cstddef>
#include <cstdint>

// The pressing pass reads each entry with room for 199 characters; longer values are cut.
constexpr size_t kButtonEntryChars = 199;
// The list is read on the window's own thread; a count damaged by hand (say two billion) must not
// freeze the window, so at most this many entries are read.
constexpr int kMostButtonEntries = 1000;

struct ButtonEntry {
    char WindowTitle[kButtonEntryChars + 1];
    char ChildText[kButtonEntryChars + 1];  // shows the user which button is meant; no part in pressing
    bool hasControlId;
    uint32_t commandParam;  // the press's wParam: the identifier's low 16 bits, notification code 0
};

// An entry as the button list dialog composes and holds it.
constexpr size_t kButtonEntryMost = 399;

// Composes "%s;%s;%d" from the title, the child text and the identifier, cut to the field.
size_t FormatButtonEntry(char *out, size_t size, const char *windowTitle, const char *childText, int32_t controlId);

// Composes "%s;%s;%d" within the room its readers take (kButtonEntryChars, and the field), so it
// comes back whole at the next reading: the identifier is kept whole, the child text is shortened
// first (it only shows the user which button is meant), then the title; a text that was not empty
// keeps at least one character.
size_t ComposeButtonEntry(char *out, size_t size, const char *windowTitle, const char *childText, int32_t controlId);

// A title or child text holding ";" would split into other pieces when read back: it is refused.
enum class ButtonEntryFault { None, TitleHoldsSeparator, ChildHoldsSeparator };
ButtonEntryFault CheckButtonEntryTexts(const char *windowTitle, const char *childText);

// Splits an entry at ";" with empty pieces skipped (so an empty child text swallows the
// identifier's place) and parses the identifier leniently. Anything after the third piece is
// ignored. Returns true when the entry can be pressed: it has both a title and an identifier.
bool SplitButtonEntry(const char *text, ButtonEntry &entry);

// The wParam of a press for an identifier's text: leading digits (0 when none), low 16 bits.
uint32_t PressCommandParam(const char *controlIdText);
