#include "buttons/button_entry.h"

#include "common/text_rules.h"

size_t FormatButtonEntry(char *out, size_t size, const char *windowTitle, const char *childText, int32_t controlId)
{
    return FormatText(out, size, "%s;%s;%d", windowTitle != nullptr ? windowTitle : "",
                      childText != nullptr ? childText : "", static_cast<int>(controlId));
}

uint32_t PressCommandParam(const char *controlIdText)
{
    // No range check: the identifier wraps into the command word as the receiving window reads it.
    return static_cast<uint32_t>(ParseLeadingInt(controlIdText)) & 0xFFFFu;
}

bool SplitButtonEntry(const char *text, ButtonEntry &entry)
{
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
