// The record a file picker (GetOpenFileNameA, GetSaveFileNameA) is opened with, filled the one way
// every picker of the program opens.
#pragma once
#include <windows.h>
#include <commdlg.h>

// The picker's look as every system we serve shows it.
struct FilePickerText {
    const char *filter;            // pairs of a name and a pattern, ended by an empty name
    const char *title;
    const char *defaultExtension;  // added to a name typed without one; nullptr: none
};

// Makes record a fresh picker record of the size every system knows, owned by owner, handing the
// pick back in file (size bytes, whose text is where the picker starts); the first filter is
// chosen.
void FillFilePicker(OPENFILENAMEA &record, HWND owner, char *file, DWORD size, const FilePickerText &text,
                    DWORD flags);
