// The record a file picker is opened with (GetOpenFileNameA or GetSaveFileNameA, through the
// seams): every field set, the rest none, at the size the oldest Windows served knows.
#pragma once
#include <windows.h>
#include <commdlg.h>

// file holds the name offered and, once one is picked, the name chosen; fileSize is its room.
inline OPENFILENAMEA FilePickerRecord(HWND owner, const char *filter, char *file, DWORD fileSize, const char *title,
                                      DWORD flags, const char *defaultExtension = nullptr)
{
    OPENFILENAMEA record = {};
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    record.hwndOwner = owner;
    record.lpstrFilter = filter;
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = fileSize;
    record.lpstrTitle = title;
    record.Flags = flags;
    record.lpstrDefExt = defaultExtension;
    return record;
}
