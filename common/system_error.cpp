/*
 * Asks Windows for the message of an error code and trims its end, or writes the bare number when
 * no message comes back.
 */
#include "common/system_error.h"

#include "common/text_rules.h"

void DescribeSystemError(DWORD error, char *text, size_t size)
{
    if (text == nullptr || size == 0)
        return;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  static_cast<DWORD>(size), nullptr);
    if (length == 0 || length >= size) {
        FormatText(text, size, "system error %lu.", static_cast<unsigned long>(error));
        return;
    }
    text[length] = '\0';
    // System messages end in a line break: "Access is denied.\r\n" loses two characters here.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        text[--length] = '\0';
}
