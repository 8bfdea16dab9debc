#include "history/history_export.h"

#include <cstring>

#include "common/file_picker.h"
#include "common/seams.h"
#include "common/error_boxes.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "history/history_rows.h"

namespace {

constexpr const char kSaveTitle[] = "Save the probe history";

// The name last saved: offered again at the next Save..., also after the window was closed.
char SavedFile[MAX_PATH];

bool WriteWhole(const char *path, const char *text, DWORD &error)
{
    unique_hfile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = GetLastError();
        return false;
    }
    DWORD length = static_cast<DWORD>(strlen(text));
    DWORD written = 0;
    if (!WriteFile(file.get(), text, length, &written, nullptr) || written != length) {
        error = GetLastError();
        return false;
    }
    return true;
}

}  // namespace

HistoryText ProbeHistoryText(const ProbeHistory &history, char separator)
{
    size_t size = (history.Count() + 1) * (kHistoryRowMost + 2) + 1;
    HistoryText text(static_cast<char *>(malloc(size)));
    if (!text)
        return text;
    char *out = text.get();
    size_t length = FormatProbeHeader(out, size, separator);
    length += CopyText(out + length, size - length, "\r\n");
    for (size_t age = 0; age < history.Count(); ++age) {
        length += FormatHistoryRow(out + length, kHistoryRowMost, history.Newest(age), separator, RowUse::Cells);
        length += CopyText(out + length, size - length, "\r\n");
    }
    return text;
}

void CopyProbeHistory(HWND owner, const ProbeHistory &history)
{
    HistoryText text = ProbeHistoryText(history, '\t');
    if (!text)
        return;
    size_t size = strlen(text.get()) + 1;
    unique_hglobal block(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!block)
        return;
    if (unique_hglobal_locked bytes = LockGlobal(block.get()))
        memcpy(bytes.get(), text.get(), size);
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        if (SetClipboardData(CF_TEXT, block.get()) != nullptr)
            block.release();  // the clipboard owns it now
        CloseClipboard();
    }
}

void SaveProbeHistory(HWND owner, const ProbeHistory &history, const char *caption)
{
    static const char filter[] = "CSV files (*.csv)\0*.csv\0All files (*.*)\0*.*\0";
    if (SavedFile[0] == '\0')
        CopyField(SavedFile, "probe-history.csv");
    // The current folder stays: the error log and the IP file are written there.
    OPENFILENAMEA record = FilePickerRecord(owner, filter, SavedFile, sizeof SavedFile, kSaveTitle,
                                            OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                                            "csv");
    if (Platform.GetSaveFileNameA(&record) != TRUE)
        return;
    HistoryText text = ProbeHistoryText(history, ',');
    DWORD error = ERROR_NOT_ENOUGH_MEMORY;
    if (!text || !WriteWhole(SavedFile, text.get(), error)) {
        char what[MAX_PATH + 64];
        FormatText(what, sizeof what, "The probe history could not be saved to %s.", SavedFile);
        ShowSystemErrorBox(owner, caption, what, error, MB_ICONEXCLAMATION);
    }
}
