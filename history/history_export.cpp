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

size_t HistoryExportSize(uint64_t lines)
{
    // A row is cut at kHistoryExportRowMost, then its line end. A block of 1 GB is more than a 32-bit
    // process finds in one piece. The count is checked before it is multiplied, so that it cannot
    // wrap (in 32 bits, 21,262,214 rows came to 135 bytes).
    constexpr uint64_t kMost = 1ull << 30;
    constexpr uint64_t kLine = kHistoryExportRowMost + 2;
    if (lines >= kMost / kLine - 1)
        return 0;
    return static_cast<size_t>((lines + 1) * kLine + 1);
}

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
    const size_t count = what.outages != nullptr ? what.outages->size() : what.rows != nullptr ? what.rows->Count() : 0;
    // The items as the list shows them, newest first: every one of the span, or those chosen.
    std::vector<size_t> all;
    const std::vector<size_t> *items = &what.items;
    if (what.items.empty()) {
        const size_t from = what.outages != nullptr ? 0 : count - last,
                     to = what.outages != nullptr ? count : count - first;
        for (size_t item = from; item < to; ++item)
            all.push_back(item);
        items = &all;
    }
    const size_t size = HistoryExportSize(items->size());
    HistoryText text(size > 0 ? static_cast<char *>(malloc(size)) : nullptr);
    if (!text)
        return text;
    char *out = text.get();
    char zone[48];
    FormatZoneOf(zone, sizeof zone, what.start, what.end);
    size_t length = what.outages != nullptr ? FormatOutageExportHeader(out, size, separator, zone)
                                            : FormatProbeExportHeader(out, size, separator, zone);
    length += CopyText(out + length, size - length, "\r\n");
    for (size_t item : *items) {
        if (item >= count)
            continue;
        const size_t index = count - 1 - item;  // the items are newest first
        if (what.outages != nullptr)
            length += FormatOutageExportRow(out + length, kHistoryExportRowMost, (*what.outages)[index], separator);
        else
            length += FormatSpanExportRow(out + length, kHistoryExportRowMost, *what.rows, index, separator);
        length += CopyText(out + length, size - length, "\r\n");
    }
    return text;
}

namespace {

// The text on the clipboard; false with the reason in error.
bool PutOnClipboard(HWND owner, const HistoryExport &what, DWORD &error)
{
    HistoryText text = HistoryExportText(what, '\t');
    if (!text) {
        error = ERROR_NOT_ENOUGH_MEMORY;  // too large to hold, or no memory for it
        return false;
    }
    size_t size = strlen(text.get()) + 1;
    unique_hglobal block(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!block) {
        error = GetLastError();
        return false;
    }
    {
        unique_hglobal_locked bytes = LockGlobal(block.get());
        if (!bytes) {
            error = GetLastError();
            return false;
        }
        memcpy(bytes.get(), text.get(), size);
    }
    if (!OpenClipboard(owner)) {
        error = GetLastError();
        return false;
    }
    bool put = EmptyClipboard() && SetClipboardData(CF_TEXT, block.get()) != nullptr;
    if (put)
        block.release();  // the clipboard owns it now
    else
        error = GetLastError();
    CloseClipboard();
    return put;
}

}  // namespace

void CopyHistory(HWND owner, const HistoryExport &what, const char *caption)
{
    DWORD error = 0;
    if (!PutOnClipboard(owner, what, error))
        ShowSystemErrorBox(owner, caption,
                           what.outages != nullptr ? "The outages could not be copied to the clipboard."
                                                   : "The probe history could not be copied to the clipboard.",
                           error, MB_ICONEXCLAMATION);
}

void SaveHistory(HWND owner, const HistoryExport &what, const char *caption)
{
    static const wchar_t filter[] = L"CSV files (*.csv)\0*.csv\0All files (*.*)\0*.*\0";
    const bool outages = what.outages != nullptr;
    wchar_t *saved = outages ? SavedOutages : SavedFile;
    if (saved[0] == L'\0')
        CopyWide(saved, MAX_PATH, outages ? L"probe-outages.csv" : L"probe-history.csv");
    // The current folder stays: the error log and the IP file are written there.
    OPENFILENAMEW record =
        FilePickerRecordW(owner, filter, saved, MAX_PATH, outages ? kSaveOutagesTitle : kSaveTitle,
                          OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, L"csv");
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
