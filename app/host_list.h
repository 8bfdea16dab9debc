// The host box's list: filled from the settings at the start, + and -- on the form, rotation's move
// to the next host, and the list joined for saving.
#pragma once
#include <windows.h>

#include <cstddef>

#include "settings/settings_file.h"

// Texts read from the host box for adding and deleting, and the list as it is saved: the list is
// read back with this many characters at the next start, so only whole entries that fit are saved.
constexpr size_t kHostListMost = Keys::HostList.most;
constexpr size_t kHostBoxMost = Keys::HostList.most;

// The saved list's entries added to the host box.
void FillHostList(HWND window);
// The host box's entries for saving: each whole entry followed by ";".
void JoinHostList(HWND window, char *out, size_t size);

// + : the host text added to the list, after a confirmation; a name the list could not save whole
// is refused with a box that says why, and a name it holds already is shown from the list.
void OnAddHost(HWND window);
// Go: a host the list does not hold joins it as typed, without the question, so that rotation
// goes on from the host typed rather than from the list's first entry. "+"'s "www." rule is not
// used: Go probes and saves the host exactly as typed, and the box keeps it so. True, with the
// words for Results in said, when it was added or could not be ("Host not added: ..."); a host
// the list holds (in any case) and one that names no host are left, with nothing to say.
bool AddHostAtGo(HWND window, char *said, size_t size);
// -- : the host text deleted from the list, after a confirmation.
void OnDeleteHost(HWND window);

// Moves the host box to the entry after the current host.
void MoveToNextHost(HWND window);

// The host box's cue, while it is empty: what to type there.
void AddHostCue(HWND window);
// True when the host box names no host to probe (nothing, or only spaces and dots).
bool HostBoxNamesNoHost(HWND window);
// What Results says when there is no host to probe: at a start with an empty host box, and at a Go.
extern const char kNoHostWords[];
