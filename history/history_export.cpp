#include "history/history_export.h"

#include <cstring>

#include "common/file_picker.h"
#include "common/seams.h"
#include "common/error_boxes.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "common/wide_text.h"
#include "history/history_rows.h"

namespace {

constexpr const wchar_t kSaveTitle[] = L"Save the probe history";
constexpr const wchar_t kSaveOutagesTitle[] = L"Save the outages";

// The names last saved: offered again at the next Save..., also after the window was closed. Wide,
// as every path of the program: a folder may have a name the code page cannot write.
wchar_t SavedFile[MAX_PATH];
wchar_t SavedOutages[MAX_PATH];

bool WriteWhole(const wchar_t *path, const char *text, DWORD &error)
{
    unique_hfile file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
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

HistoryText HistoryExportText(const HistoryExport &what, char separator)
{
    size_t first = 0, last = 0;  // the rows of the span: [first, last)
    if (what.outages == nullptr && what.rows != nullptr) {
        while (first < what.rows->Count() && what.rows->At(first).when < what.start)
            ++first;
        last = first;
        while (last < what.rows->Count() && what.rows->At(last).when < what.end)
            ++last;
    }
    const size_t lines = what.outages != nullptr ? what.outages->size() : last - first;
    size_t size = (lines + 1) * (kHistoryRowMost + 2) + 1;
    HistoryText text(static_cast<char *>(malloc(size)));
    if (!text)
        return text;
    char *out = text.get();
    size_t length = what.outages != nullptr ? FormatOutageHeader(out, size, separator)
                                            : FormatProbeHeader(out, size, separator);
    length += CopyText(out + length, size - length, "\r\n");
    if (what.outages != nullptr) {
        for (const SpanOutage &outage : *what.outages) {
            length += FormatOutageRow(out + length, kHistoryRowMost, outage, separator, RowUse::Cells);
            length += CopyText(out + length, size - length, "\r\n");
        }
        return text;
    }
    for (size_t index = last; index > first; --index) {
        length += FormatSpanRow(out + length, kHistoryRowMost, *what.rows, index - 1, separator, RowUse::Cells);
        length += CopyText(out + length, size - length, "\r\n");
    }
    return text;
}

void CopyHistory(HWND owner, const HistoryExport &what)
{
    HistoryText text = HistoryExportText(what, '\t');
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

void SaveHistory(HWND owner, const HistoryExport &what, const char *caption)
{
    static const wchar_t filter[] = L"CSV files (*.csv)\0*.csv\0All files (*.*)\0*.*\0";
    const bool outages = what.outages != nullptr;
    wchar_t *saved = outages ? SavedOutages : SavedFile;
    if (saved[0] == L'\0')
        CopyWide(saved, MAX_PATH, outages ? L"probe-outages.csv" : L"probe-history.csv");
    // The current folder stays: the error log and the IP file are written there.
    OPENFILENAMEW record = FilePickerRecordW(owner, filter, saved, MAX_PATH, outages ? kSaveOutagesTitle : kSaveTitle,
                                             OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                                             L"csv");
    if (Platform.GetSaveFileNameW(&record) != TRUE)
        return;
    saved[MAX_PATH - 1] = L'\0';  // whatever the picker did, the name ends in its field
    HistoryText text = HistoryExportText(what, ',');
    DWORD error = ERROR_NOT_ENOUGH_MEMORY;
    if (!text || !WriteWhole(saved, text.get(), error)) {
        char named[MAX_PATH * 2];
        WideToAnsi(saved, named, sizeof named);
        char message[MAX_PATH * 2 + 64];
        FormatText(message, sizeof message, "The %s could not be saved to %s.", outages ? "outages" : "probe history",
                   named);
        ShowSystemErrorBox(owner, caption, message, error, MB_ICONEXCLAMATION);
    }
}
