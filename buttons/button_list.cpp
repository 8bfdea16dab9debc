#include "buttons/button_list.h"

#include "buttons/button_entry.h"

#include "common/error_boxes.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "common/window_place.h"
#include "controls/list_items.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

#include <windowsx.h>

namespace {

constexpr size_t kTextMost = 199;  // a title or a child text as listed and as entered
// A scan ends once a title lands at this index or beyond.
constexpr LRESULT kLastScanIndex = 8096;
constexpr char kDeleteCaption[] = "Are you sure.? - Will Delete..";
constexpr char kRefusedCaption[] = "Button not added";

HWND WindowList(HWND dialog) { return GetDlgItem(dialog, IDC_ENUMWINS_WINDOWS); }
HWND ChildList(HWND dialog) { return GetDlgItem(dialog, IDC_ENUMWINS_CHILDREN); }

// Lists window in list when it has a title; FALSE once the list holds its last item.
BOOL ListTitledWindow(HWND list, HWND window)
{
    if (window == nullptr)
        return TRUE;
    // A title longer than 199 characters is listed cut.
    char text[kTextMost + 1] = {};
    GetWindowTextA(window, text, sizeof text);
    if (lstrlenA(text) == 0)
        return TRUE;
    LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index < 0)
        return TRUE;  // the list refused it; an index of -1 would mean every item
    // Titles can repeat, so the handle and not the text tells later steps which window an item
    // means.
    SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(window));
    return index >= kLastScanIndex ? FALSE : TRUE;
}

BOOL OnInitDialog(HWND dialog, HWND, LPARAM)
{
    // There is no window to take children from until the first window scan, which enables both
    // controls.
    EnableWindow(ChildList(dialog), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_ENUMWINS_SCANCHILDREN), FALSE);

    // A negative count needs no test of its own: the loop then does not run.
    int count = ReadSettingNumber(Keys::ButtonCount);
    if (count > kMostButtonEntries)
        count = kMostButtonEntries;
    for (int i = 0; i < count; ++i) {
        // Room for 199 characters is enough for whatever ComposeButtonEntry made, as it keeps
        // within that length.
        char entry[kTextMost + 1];
        ReadSettingTextAt(Keys::ButtonEntry, i, entry, sizeof entry);
        SendDlgItemMessageA(dialog, IDC_ENUMWINS_BUTTONS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
    PlaceBesideOwner(dialog);
    return TRUE;
}

void OnScanWindows(HWND dialog)
{
    HWND windows = WindowList(dialog);
    HWND children = ChildList(dialog);
    SendMessageA(windows, CB_RESETCONTENT, 0, 0);
    // The children listed so far belong to a window of the former scan, so they go too.
    SendMessageA(children, CB_RESETCONTENT, 0, 0);
    EnumWindows(AddTitledWindowToList, reinterpret_cast<LPARAM>(windows));
    EnableWindow(children, TRUE);
    EnableWindow(GetDlgItem(dialog, IDC_ENUMWINS_SCANCHILDREN), TRUE);
    SendMessageA(windows, CB_SETCURSEL, 0, 0);
}

void OnScanChildren(HWND dialog)
{
    HWND windows = WindowList(dialog);
    HWND children = ChildList(dialog);
    SendMessageA(children, CB_RESETCONTENT, 0, 0);
    // The selection counts, not the typed text: with none there is no window to scan.
    LRESULT chosen = SendMessageA(windows, CB_GETCURSEL, 0, 0);
    if (chosen != CB_ERR) {
        HWND window = reinterpret_cast<HWND>(SendMessageA(windows, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
        if (window != nullptr)  // a null parent would list every top-level window instead
            EnumChildWindows(window, AddTitledWindowToList, reinterpret_cast<LPARAM>(children));
    }
    SendMessageA(children, CB_SETCURSEL, 0, 0);
}

// A saved entry is split at ";": a title or child text holding one would come back as other pieces.
bool RefusedButtonTexts(HWND dialog, const char *title, const char *child)
{
    const char *why = nullptr;
    switch (CheckButtonEntryTexts(title, child)) {
    case ButtonEntryFault::TitleHoldsSeparator:
        why = "The window title holds \";\", which separates the parts of a saved button.";
        break;
    case ButtonEntryFault::ChildHoldsSeparator:
        why = "The button's text holds \";\", which separates the parts of a saved button.";
        break;
    default: return false;
    }
    ShowRefusalBox(dialog, kRefusedCaption, why);
    return true;
}

void OnAddButton(HWND dialog)
{
    char title[kTextMost + 1] = {};
    char child[kTextMost + 1] = {};
    HWND children = ChildList(dialog);
    GetWindowTextA(WindowList(dialog), title, sizeof title);
    GetWindowTextA(children, child, sizeof child);
    if (RefusedButtonTexts(dialog, title, child))
        return;
    // The first child whose text begins with the typed one gives the identifier.
    int id = 0;
    LRESULT found = SendMessageA(children, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(child));
    if (found != CB_ERR) {
        HWND control = reinterpret_cast<HWND>(SendMessageA(children, CB_GETITEMDATA, static_cast<WPARAM>(found), 0));
        id = static_cast<int>(GetWindowLongA(control, GWL_ID));
    }
    char entry[kButtonEntryMost + 1];
    ComposeButtonEntry(entry, sizeof entry, title, child, id);
    SendDlgItemMessageA(dialog, IDC_ENUMWINS_BUTTONS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
}

void OnDeleteButton(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_ENUMWINS_BUTTONS);
    LRESULT chosen = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (chosen == LB_ERR)
        return;  // nothing chosen, nothing to confirm
    char entry[kButtonEntryMost + 1];
    ReadListItem(list, ItemList::ListBox, static_cast<int>(chosen), entry, sizeof entry);
    // Removes the item from the list box only; Cancel still brings it back at the next opening.
    if (Platform.MessageBoxA(dialog, entry, kDeleteCaption, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK)
        SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(chosen), 0);
}

// Writes the list box over the saved entries from index 0 up, so the indexes stay without gaps
// after a deletion.
void OnOk(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_ENUMWINS_BUTTONS);
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char entry[kButtonEntryMost + 1];
        ReadListItem(list, ItemList::ListBox, i, entry, sizeof entry);
        WriteSettingTextAt(Keys::ButtonEntry, i, entry);
    }
    // Written after the entries, so a raised count does not cover entries still to be written.
    // Readers stop at the count, and entries left over from a longer list are not read.
    WriteSettingNumber(Keys::ButtonCount, count);
    EndDialog(dialog, 1);
}

void OnCommand(HWND dialog, int id, HWND, UINT)
{
    switch (id) {
    case IDOK: OnOk(dialog); break;
    case IDCANCEL:  // also the close box and Esc
        EndDialog(dialog, 1);
        break;
    case IDC_ENUMWINS_SCANWINDOWS: OnScanWindows(dialog); break;
    case IDC_ENUMWINS_SCANCHILDREN: OnScanChildren(dialog); break;
    case IDC_ENUMWINS_ADD: OnAddButton(dialog); break;
    case IDC_ENUMWINS_DELETE: OnDeleteButton(dialog); break;
    default: break;
    }
}

}  // namespace

// The scan hands its LPARAM back as the combo box, and the result goes straight to the scan, which
// stops at FALSE.
BOOL CALLBACK AddTitledWindowToList(HWND window, LPARAM list)
{
    return ListTitledWindow(reinterpret_cast<HWND>(list), window);
}

INT_PTR CALLBACK ButtonListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(dialog, WM_INITDIALOG, OnInitDialog);
        HANDLE_MSG(dialog, WM_COMMAND, OnCommand);  // FALSE: the dialog manager adds nothing
    default: return FALSE;
    }
}
