// The record a file picker is opened with (GetOpenFileNameA, GetSaveFileNameA or GetSaveFileNameW,
// through the seams): every field set, the rest none, at the size the oldest Windows served knows.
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

// The same for the wide picker: a path of any name, also one the code page cannot write.
inline OPENFILENAMEW FilePickerRecordW(HWND owner, const wchar_t *filter, wchar_t *file, DWORD fileSize,
                                       const wchar_t *title, DWORD flags, const wchar_t *defaultExtension = nullptr)
{
    OPENFILENAMEW record = {};
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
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
