// A cue in an empty edit box: grey words that say what to type, drawn while the box is empty and
// has no focus, as the system's cue banner draws them (which only the version 6 controls offer,
// and this program does not ask for them).
#pragma once
#include <windows.h>

#include <cstddef>

// Gives edit its cue: the first of forms that fits the box whole (longest first; the list ends
// with a null), in the grey of disabled text. The caller keeps the forms for the edit's life.
// False when the edit cannot take it.
bool AddCueText(HWND edit, const char *const *forms);

// The cue edit shows now: the form that fits, while it is empty and has no focus; else empty.
void ShownCueText(HWND edit, char *out, size_t size);
