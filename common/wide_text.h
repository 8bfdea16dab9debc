// Paths in UTF-16: a user's folders may have names the ANSI code page cannot write (an account
// "дима" on a Western code page), so every path is found, joined and opened wide. The program's own
// texts stay in the code page; these carry them across.
#pragma once
#include <windows.h>

#include <cstddef>

// text of the code page in UTF-16, whole or not at all: false, and out empty, when it does not fit.
bool AnsiToWide(const char *text, wchar_t *out, size_t size);
// text in the code page, cut to the field; a character the code page lacks is shown as "?". For
// showing a path in the program's texts, never for opening it.
void WideToAnsi(const wchar_t *text, char *out, size_t size);
// text copied whole, or false and out empty.
bool CopyWide(wchar_t *out, size_t size, const wchar_t *text);
// folder, one "\\" (none after a folder that ends in one) and name, whole or not at all.
bool JoinWidePath(wchar_t *out, size_t size, const wchar_t *folder, const wchar_t *name);
