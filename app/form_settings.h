// The form's settings: the fields and boxes of the main window read from [Default] at the start,
// the ProbeSettings taken from them at Go, and the form saved back to [Default].
#pragma once
#include <windows.h>

struct MainWindowState;

// Fills the form and the settings in force from the settings file, and checks the saved service's
// radio (which shows its fields).
void LoadForm(MainWindowState &main);

// The settings Go takes from the fields: interval, counts and rate.
void TakeGoSettings(MainWindowState &main);

// Saves the form to [Default]; Auto start and Auto stop are taken into the settings in force too.
void SaveDefaultSettings(MainWindowState &main);
