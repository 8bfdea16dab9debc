#include "app/host_list.h"

#include "common/error_boxes.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "resources/resource.h"

#include <cstring>

namespace {

constexpr const char kConfirmCaption[] = "Please Confirm";
constexpr const char kHostRefusedCaption[] = "Host not added";

void ReadHostBox(HWND window, char (&text)[kHostBoxMost + 1])
{
    GetDlgItemTextA(window, IDC_TETHER_HOST, text, static_cast<int>(sizeof text));
}

// A name the list could not save whole is refused, with a box that says why.
bool RefusedHostEntry(HWND window, const char *entry)
{
    char why[200];
    switch (CheckHostEntry(entry)) {
    case HostEntryFault::TooLong:
        FormatText(why, sizeof why, "This host name has %u characters; the host list keeps at most %u.",
                   static_cast<unsigned>(strlen(entry)), static_cast<unsigned>(kHostNameMost));
        break;
    case HostEntryFault::HoldsSeparator:
        CopyField(why, "A host name cannot hold \";\": the host list is saved with \";\" between names.");
        break;
    default:
        return false;
    }
    ShowRefusalBox(window, kHostRefusedCaption, why);
    return true;
}

}  // namespace

void FillHostList(HWND window)
{
    char list[kHostListMost + 1];
    ReadSettingText(Keys::HostList, list, sizeof list);
    const char *cursor = list;
    char host[kHostListMost + 1];
    while (NextField(cursor, ';', host, sizeof host))
        SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(host));
}

void JoinHostList(HWND window, char *out, size_t size)
{
    CopyText(out, size, "");
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char entry[kHostBoxMost + 1] = {};
        LRESULT length = SendMessageA(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length == CB_ERR || static_cast<size_t>(length) > kHostBoxMost)
            continue;  // an entry too long to read whole is not a name that can be saved
        SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
        if (!AppendHostListEntry(out, size, entry))
            break;
    }
}

void OnAddHost(HWND window)
{
    char text[kHostBoxMost + 1] = {};
    ReadHostBox(window, text);
    char entry[kHostBoxMost + 1];
    bool named = HostEntryToAdd(text, entry, sizeof entry);
    if (named && RefusedHostEntry(window, entry))
        return;
    // A name the list holds already (in any case) is shown from the list rather than kept twice.
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    LRESULT known = named ? SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry))
                          : CB_ERR;
    if (known != CB_ERR) {
        SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(known), 0);
        return;
    }
    if (Platform.MessageBoxA(window, "Add this entry to the host list.?", kConfirmCaption,
                             MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    if (!named)
        return;  // nothing between the dots names a host
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    if (strcmp(entry, text) != 0)
        SetDlgItemTextA(window, IDC_TETHER_HOST, entry);
}

void OnDeleteHost(HWND window)
{
    char text[kHostBoxMost + 1] = {};
    ReadHostBox(window, text);
    char question[kHostBoxMost + 100];
    FormatText(question, sizeof question, "Delete %s from host list?\nIf not hit cancel.\nUse pulldown arrow to view list..",
               text);
    if (Platform.MessageBoxA(window, question, kConfirmCaption, MB_OKCANCEL | MB_ICONERROR) != IDOK)
        return;
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    // Searching after entry 0 runs from the second entry to the last, then the first.
    LRESULT found = SendMessageA(box, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(text));
    if (found != CB_ERR)
        SendMessageA(box, CB_DELETESTRING, static_cast<WPARAM>(found), 0);
    SendMessageA(box, CB_SETCURSEL, 0, 0);
}

void MoveToNextHost(HWND window)
{
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    char current[50] = {};
    GetWindowTextA(box, current, sizeof current);
    // Searching after entry 0 runs from the second entry to the last, then the first, for the
    // first entry that begins with the text.
    LRESULT found = SendMessageA(box, CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(current));
    LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
    if (count <= 0)
        return;  // no list to move through: the typed host stays
    LRESULT next = found == CB_ERR ? 0 : found + 1;
    if (next >= count)
        next = 0;
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(next), 0);
}
