// Word when the link goes down and comes back: the tray icon's face and tip follow the link, and
// a balloon tells each change while "Tell me when the link goes down" is on.
#pragma once
#include <windows.h>

struct MainWindowState;

constexpr const char kLinkDownCaption[] = "TetherPro32 - Link down";
constexpr const char kLinkBackCaption[] = "TetherPro32 - Link back";

// The setting as saved, read at the start.
void ReadNotify(MainWindowState &main);
// The system menu's item: the setting turned over, saved and its check mark shown.
void ToggleNotify(MainWindowState &main);

// The link went down or came back: the icon shows it, and the balloon tells notice.
void TellLinkDown(MainWindowState &main, const char *notice);
void TellLinkBack(MainWindowState &main, const char *notice);
// The link is no longer down for a sleep, a Stop or a Go: the icon shows the state, without a word.
void ShowLinkState(MainWindowState &main);
