/*
 * Joins a button's window title, child text and identifier into one line of text and takes such a
 * line apart again. ComposeButtonEntry shares out the room first so that the identifier survives,
 * and falls back on FormatButtonEntry, which just cuts the end, when the field is too small.
 * Neither looks for a separator inside a text, so CheckButtonEntryTexts has to be asked before
 * composing.
 */
#include "buttons/button_entry.h"

#include "common/text_rules.h"

#include <cstring>

size_t FormatButtonEntry(char *out, size_t size, const char *windowTitle, const char *childText, int32_t controlId)
{
    return FormatText(out, size, "%s;%s;%d", windowTitle != nullptr ? windowTitle : "",
                      childText != nullptr ? childText : "", static_cast<int>(controlId));
}

size_t ComposeButtonEntry(char *out, size_t size, const char *windowTitle, const char *childText, int32_t controlId)
{
    // A size of 0 would make size - 1 below wrap to a huge value.
    if (out == nullptr || size == 0)
        return 0;
    const char *title = windowTitle != nullptr ? windowTitle : "";
    const char *child = childText != nullptr ? childText : "";
    char id[16];
    size_t idLength = FormatText(id, sizeof id, "%d", static_cast<int>(controlId));
    size_t room = size - 1 < kButtonEntryChars ? size - 1 : kButtonEntryChars;
    size_t titleLength = strlen(title);
    size_t childLength = strlen(child);
    size_t titleLeast = titleLength > 0 ? 1 : 0;
    size_t childLeast = childLength > 0 ? 1 : 0;
    // Past this test the subtractions below cannot go under zero.
    if (room < titleLeast + childLeast + 2 + idLength)
        return FormatButtonEntry(out, size, title, child, controlId);  // no room for the rule: cut as ever
    size_t texts = room - 2 - idLength;
    if (titleLength + childLength > texts) {
        // With room 199 and identifier 201, texts is 194: lengths 150 and 100 become 150 and 44,
        // while a title of 199 leaves the child text one character and is itself cut to 193.
        size_t childRoom = texts > titleLength ? texts - titleLength : 0;
        if (childRoom < childLeast)
            childRoom = childLeast;
        if (childLength > childRoom)
            childLength = childRoom;
        if (titleLength > texts - childLength)
            titleLength = texts - childLength;
    }
    return FormatText(out, size, "%.*s;%.*s;%s", static_cast<int>(titleLength), title, static_cast<int>(childLength),
                      child, id);
}

ButtonEntryFault CheckButtonEntryTexts(const char *windowTitle, const char *childText)
{
    if (windowTitle != nullptr && strchr(windowTitle, ';') != nullptr)
        return ButtonEntryFault::TitleHoldsSeparator;
    if (childText != nullptr && strchr(childText, ';') != nullptr)
        return ButtonEntryFault::ChildHoldsSeparator;
    return ButtonEntryFault::None;
}

// An identifier of 65737, for example, gives 201.
uint32_t PressCommandParam(const char *controlIdText)
{
    // No range check: the identifier wraps into the command word as the receiving window reads it.
    return static_cast<uint32_t>(ParseLeadingInt(controlIdText)) & 0xFFFFu;
}

bool SplitButtonEntry(const char *text, ButtonEntry &entry)
{
    // Cleared first, so an entry without an identifier leaves commandParam at 0.
    entry = ButtonEntry{};
    const char *cursor = text;
    char controlId[kButtonEntryChars + 1] = {};
    bool hasTitle = NextField(cursor, ';', entry.WindowTitle, sizeof entry.WindowTitle);
    NextField(cursor, ';', entry.ChildText, sizeof entry.ChildText);
    entry.hasControlId = NextField(cursor, ';', controlId, sizeof controlId);
    if (entry.hasControlId)
        entry.commandParam = PressCommandParam(controlId);
    return hasTitle && entry.hasControlId;
}
