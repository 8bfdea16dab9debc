#include "app/host_list.h"

#include "common/error_boxes.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "controls/cue_text.h"
#include "resources/resource.h"

#include <cstring>

const char kNoHostWords[] = "No host to probe yet: type one in the Host box (your provider's web site, or any host "
                            "you can reach), then press Go.";

namespace {

// The host box's cue, longest first: the first that fits the box at its dpi and font is shown.
constexpr const char *kHostCues[] = {
    "your provider's web site or any host you can reach",
    "your provider's site or any host you can reach",
    "your provider's site, or any host",
    "your provider's web site",
    "your provider's site",
    "a host to probe",
    nullptr,
};

constexpr const char kConfirmCaption[] = "Please Confirm";
constexpr const char kHostRefusedCaption[] = "Host not added";

void ReadHostBox(HWND window, char (&text)[kHostBoxMost + 1])
{
    GetDlgItemTextA(window, IDC_TETHER_HOST, text, static_cast<int>(sizeof text));
}

// Why the list cannot keep entry whole, or false when it can.
bool HostEntryRefusal(const char *entry, char *why, size_t size)
{
    switch (CheckHostEntry(entry)) {
    case HostEntryFault::TooLong:
        FormatText(why, size, "This host name has %u characters; the host list keeps at most %u.",
                   static_cast<unsigned>(strlen(entry)), static_cast<unsigned>(kHostNameMost));
        return true;
    case HostEntryFault::HoldsSeparator:
        CopyText(why, size, "A host name cannot hold \";\": the host list is saved with \";\" between names.");
        return true;
    default: return false;
    }
}

// What the host box's text is to the list: the entry it names (by "+"'s rule, or as typed for Go),
// and whether the list cannot keep it, holds it already (in any case), or not.
enum class HostText { NoName, Refused, Held, New };
struct HostTextEntry {
    HostText kind = HostText::NoName;
    char typed[kHostBoxMost + 1] = {};
    char entry[kHostBoxMost + 1] = {};
    char why[200] = {};
    LRESULT held = CB_ERR;
};

// The entry is refused, held or new; the list is searched without regard to case.
void SortHostEntry(HWND window, HostTextEntry &text)
{
    if (HostEntryRefusal(text.entry, text.why, sizeof text.why)) {
        text.kind = HostText::Refused;
    } else {
        text.held = SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(text.entry));
        text.kind = text.held != CB_ERR ? HostText::Held : HostText::New;
    }
}

// "+": the entry is the text without a leading "www." piece, and the user is asked first.
void LookAtHostTextToAdd(HWND window, HostTextEntry &text)
{
    ReadHostBox(window, text.typed);
    if (HostEntryToAdd(text.typed, text.entry, sizeof text.entry))
        SortHostEntry(window, text);
}

// Go: the entry is the text as typed, the host Go probes and saves; nobody was asked to change it.
void LookAtHostTextAtGo(HWND window, HostTextEntry &text)
{
    ReadHostBox(window, text.typed);
    if (HostTextNamesNoHost(text.typed))
        return;
    CopyField(text.entry, text.typed);
    SortHostEntry(window, text);
}

// "+": a name the list holds already is shown from the list rather than kept twice.
void ShowHeldEntry(HWND window, const HostTextEntry &text)
{
    SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_SETCURSEL, static_cast<WPARAM>(text.held), 0);
}

// The new entry goes last, and the box shows it as the list keeps it, so that rotation finds it.
void AddNewEntry(HWND window, const HostTextEntry &text)
{
    SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.entry));
    if (strcmp(text.entry, text.typed) != 0)
        SetDlgItemTextA(window, IDC_TETHER_HOST, text.entry);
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
    HostTextEntry text;
    LookAtHostTextToAdd(window, text);
    if (text.kind == HostText::Refused) {
        ShowRefusalBox(window, kHostRefusedCaption, text.why);
        return;
    }
    if (text.kind == HostText::Held) {
        ShowHeldEntry(window, text);
        return;
    }
    if (Platform.MessageBoxA(window, "Add this entry to the host list.?", kConfirmCaption,
                             MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    if (text.kind == HostText::New)
        AddNewEntry(window, text);  // with no name (nothing between the dots) nothing is added
}

bool AddHostAtGo(HWND window, char *said, size_t size)
{
    CopyText(said, size, "");
    HostTextEntry text;
    LookAtHostTextAtGo(window, text);
    switch (text.kind) {
    case HostText::Held: return false;  // the box keeps the host as typed, in its own case too
    case HostText::Refused: FormatText(said, size, "%s: %s", kHostRefusedCaption, text.why); return true;
    case HostText::New: break;
    default: return false;
    }
    char list[kHostListMost + 1];
    JoinHostList(window, list, sizeof list);
    bool kept = AppendHostListEntry(list, sizeof list, text.entry);
    AddNewEntry(window, text);
    if (kept)
        FormatText(said, size, "Added %s to the host list.", text.entry);
    else
        FormatText(said, size, "Added %s to the host list for this run: the saved list has no room for it.",
                   text.entry);
    return true;
}

void OnDeleteHost(HWND window)
{
    char text[kHostBoxMost + 1] = {};
    ReadHostBox(window, text);
    char question[kHostBoxMost + 100];
    FormatText(question, sizeof question,
               "Delete %s from host list?\nIf not hit cancel.\nUse pulldown arrow to view list..", text);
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

void AddHostCue(HWND window)
{
    COMBOBOXINFO box = {};
    box.cbSize = sizeof box;
    if (GetComboBoxInfo(GetDlgItem(window, IDC_TETHER_HOST), &box))
        AddCueText(box.hwndItem, kHostCues);
}

bool HostBoxNamesNoHost(HWND window)
{
    char text[kHostBoxMost + 1] = {};
    ReadHostBox(window, text);
    for (const char *c = text; *c != '\0'; ++c)
        if (*c != ' ' && *c != '.')
            return false;
    return true;
}
