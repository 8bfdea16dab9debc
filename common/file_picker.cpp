/*
 * Fills a caller's file dialog record from scratch. It stores pointers and copies no text, so file
 * and the strings in text must last until the dialog returns.
 */
#include "common/file_picker.h"

void FillFilePicker(OPENFILENAMEA &record, HWND owner, char *file, DWORD size, const FilePickerText &text,
                    DWORD flags)
{
    record = OPENFILENAMEA{};  // no custom filter, folder, hook or template
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    record.hwndOwner = owner;
    record.lpstrFilter = text.filter;
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = size;
    record.lpstrTitle = text.title;
    record.lpstrDefExt = text.defaultExtension;
    record.Flags = flags;
}
