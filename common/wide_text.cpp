/*
 * Carries text between the ANSI code page and UTF-16 and builds wide paths, all in buffers the
 * caller owns. Each function first refuses a null or zero-sized buffer, then empties it before
 * reading the text, so a later refusal leaves an empty string and the source must not be the
 * buffer itself. WideToAnsi alone shortens a text.
 */
#include "common/wide_text.h"

#include <cwchar>

bool AnsiToWide(const char *text, wchar_t *out, size_t size)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = L'\0';
    // Empty text succeeds and null fails; out is empty either way.
    if (text == nullptr || text[0] == '\0')
        return text != nullptr;
    int room = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
    // The length -1 takes in the terminator, so a size of 4 holds "abc" but not "abcd".
    int made = MultiByteToWideChar(CP_ACP, 0, text, -1, out, room);
    if (made > 0)
        return true;
    // A failed conversion may already have written part of the text.
    out[0] = L'\0';
    return false;
}

void WideToAnsi(const wchar_t *text, char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    out[0] = '\0';
    if (text == nullptr || size < 2)
        return;
    int room = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size - 1);
    // The longest beginning of text that fits: a character of the code page may take two bytes.
    for (size_t length = wcslen(text); length > 0; --length) {
        // Given a length, the call writes no terminator, hence the byte held back in room. It
        // returns 0 when the result does not fit, and one UTF-16 unit fewer is tried.
        int made = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out, room, nullptr, nullptr);
        if (made > 0) {
            out[made] = '\0';
            return;
        }
    }
}

bool CopyWide(wchar_t *out, size_t size, const wchar_t *text)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = L'\0';
    size_t length = text != nullptr ? wcslen(text) : 0;
    if (length + 1 > size)
        return false;
    wmemcpy(out, text != nullptr ? text : L"", length);
    out[length] = L'\0';
    return true;
}

bool JoinWidePath(wchar_t *out, size_t size, const wchar_t *folder, const wchar_t *name)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = L'\0';
    if (folder == nullptr || name == nullptr || folder[0] == L'\0' || name[0] == L'\0')
        return false;
    size_t folderLength = wcslen(folder);
    size_t nameLength = wcslen(name);
    // "C:\" and "a" need 3 + 0 + 1 characters, "C:\d" and "a" need 4 + 1 + 1, plus the terminator.
    bool slash = folder[folderLength - 1] != L'\\';
    size_t length = folderLength + (slash ? 1 : 0) + nameLength;
    if (length + 1 > size)
        return false;
    wmemcpy(out, folder, folderLength);
    if (slash)
        out[folderLength] = L'\\';
    wmemcpy(out + folderLength + (slash ? 1 : 0), name, nameLength);
    out[length] = L'\0';
    return true;
}
