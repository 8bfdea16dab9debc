#include "options/special_options.h"

#include "common/file_picker.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "common/window_place.h"
#include "controls/list_items.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

#include <windowsx.h>

namespace {

constexpr size_t kPathMost = 255;
constexpr size_t kCodesMost = 255;
constexpr size_t kStopCountMost = 9;
constexpr size_t kScratchMost = 399;  // "+", "--" and the joined list
constexpr size_t kPickMost = 259;     // what a picker can hand back

constexpr char kProgramFilter[] = "EXE files\0*.exe\0Com files\0*.com\0Bat files\0*.bat\0";
constexpr char kIpFileFilter[] = "TXT files\0*.txt\0";

// What the special options dialog holds while it is open, made at every opening and kept in the
// dialog's DWLP_USER until the dialog goes.
struct SpecialOptionsDialog {
    SpecialOptionsChoice *choice;  // the caller's copy, written at OK
    char ProgramPath[kPathMost + 1];
    char IpFilePath[kPathMost + 1];
    char ErrorCodes[kCodesMost + 1];
    char StopCount[kStopCountMost + 1];
    char Scratch[kScratchMost + 1];
    char PickedFile[kPickMost + 1];
    OPENFILENAMEA FileDialog;  // one record serves both pickers
};

SpecialOptionsDialog *OptionsOf(HWND dialog)
{
    return reinterpret_cast<SpecialOptionsDialog *>(GetWindowLongPtrA(dialog, DWLP_USER));
}

int CheckState(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0)); }

void SetCheckState(HWND dialog, int id, int state)
{
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

void ReadCaption(HWND dialog, int id, char *out, size_t most)
{
    GetWindowTextA(GetDlgItem(dialog, id), out, static_cast<int>(most + 1));
}

// The program to run and its label are on only while that action is chosen: the label's Alt key
// then reaches the button, and goes nowhere while it is off.
void EnableProgramPath(HWND dialog, bool on)
{
    EnableWindow(GetDlgItem(dialog, IDC_PROCFG_PROGRAMLABEL), on);
    EnableWindow(GetDlgItem(dialog, IDC_PROCFG_PROGRAMPATH), on);
}

// A radio button unchecked loses its tab stop (the platform's BM_SETCHECK): with neither action
// chosen the pair keeps one at its first, or Tab would never reach them.
void KeepActionsOnTab(HWND dialog)
{
    if (CheckState(dialog, IDC_PROCFG_REBOOT) != BST_UNCHECKED ||
        CheckState(dialog, IDC_PROCFG_RUNPROGRAM) != BST_UNCHECKED)
        return;
    HWND first = GetDlgItem(dialog, IDC_PROCFG_REBOOT);
    SetWindowLongA(first, GWL_STYLE, GetWindowLongA(first, GWL_STYLE) | WS_TABSTOP);
}

// The program button shows the path held, or its placeholder while no program is picked.
void ShowProgramPath(HWND dialog, const SpecialOptionsDialog &options)
{
    const char *caption = options.ProgramPath[0] != '\0' ? options.ProgramPath : kProgramNamePlaceholder;
    SetDlgItemTextA(dialog, IDC_PROCFG_PROGRAMPATH, caption);
}

BOOL OnInitDialog(HWND dialog, HWND, LPARAM lParam)
{
    auto *choice = reinterpret_cast<SpecialOptionsChoice *>(lParam);
    if (choice == nullptr) {
        EndDialog(dialog, IDCANCEL);  // nothing to edit
        return TRUE;
    }
    auto *held = new SpecialOptionsDialog{};  // freed as the dialog goes (WM_NCDESTROY)
    held->choice = choice;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(held));
    SpecialOptionsDialog &options = *held;

    // Rotation as the copy of the settings in force has it: opening the dialog changes nothing.
    int rotate = choice->RotateHosts != 0 ? BST_CHECKED : BST_UNCHECKED;
    int reboot = ReadSettingNumber(Keys::RebootOnError);
    int runProgram = ReadSettingNumber(Keys::RunProgramOnError);
    ReadSettingText(Keys::ProgramName, options.ProgramPath, sizeof options.ProgramPath);
    if (EqualsNoCase(options.ProgramPath, kProgramNamePlaceholder))
        CopyField(options.ProgramPath, "");  // the placeholder older versions saved: none picked
    ReadSettingText(Keys::OptionsMyIpPathRead, options.IpFilePath, sizeof options.IpFilePath);
    ReadSettingText(Keys::ErrorCodes, options.ErrorCodes, sizeof options.ErrorCodes);
    ReadSettingText(Keys::OptionsStopErrorCount, options.StopCount, sizeof options.StopCount);

    SetDlgItemTextA(dialog, IDC_PROCFG_STOPCOUNT, options.StopCount);
    SetCheckState(dialog, IDC_PROCFG_ROTATE, rotate);
    SetCheckState(dialog, IDC_PROCFG_REBOOT, reboot);
    SetCheckState(dialog, IDC_PROCFG_RUNPROGRAM, runProgram);
    KeepActionsOnTab(dialog);
    EnableProgramPath(dialog, runProgram != 0);
    ShowProgramPath(dialog, options);
    SetWindowTextA(GetDlgItem(dialog, IDC_PROCFG_IPPATH), options.IpFilePath);

    // Codes are kept separated by single blanks; runs of blanks and blanks at the ends give nothing.
    const char *cursor = options.ErrorCodes;
    char code[kCodesMost + 1];
    while (NextField(cursor, ' ', code, sizeof code))
        SendDlgItemMessageA(dialog, IDC_PROCFG_CODES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(code));
    SendDlgItemMessageA(dialog, IDC_PROCFG_CODES, CB_SETCURSEL, 0, 0);
    PlaceBesideOwner(dialog);
    return TRUE;
}

// Every item followed by one blank. Only whole codes are kept: a cut code would name another one.
// The list is read back with room for kCodesMost characters (here and at Stop), so no more than that
// is joined: a code past it would be lost or cut at the next reading. A code that does not fit is
// left out and the shorter ones after it still join.
void JoinCodes(HWND dialog, char *out, size_t size)
{
    CopyText(out, size, "");
    size_t room = size < kCodesMost + 1 ? size : kCodesMost + 1;
    HWND codes = GetDlgItem(dialog, IDC_PROCFG_CODES);
    LRESULT count = SendMessageA(codes, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        // One more than the list holds: an item cut here is too long to fit whole anyway.
        char item[kCodesMost + 2];
        ReadListItem(codes, ItemList::ComboBox, i, item, sizeof item);
        AppendWholeItem(out, room, item, ' ');
    }
}

void OnOk(HWND dialog, SpecialOptionsDialog &options)
{
    WriteSettingNumber(Keys::RunProgramOnError, CheckState(dialog, IDC_PROCFG_RUNPROGRAM));
    WriteSettingNumber(Keys::RebootOnError, CheckState(dialog, IDC_PROCFG_REBOOT));
    options.choice->RotateHosts = CheckState(dialog, IDC_PROCFG_ROTATE);
    WriteSettingNumber(Keys::OptionsRotateHosts, options.choice->RotateHosts);

    ReadCaption(dialog, IDC_PROCFG_IPPATH, options.IpFilePath, kPathMost);
    WriteSettingText(Keys::OptionsMyIpPathWrite, options.IpFilePath);
    // The path held, not the caption: with no program picked the caption is only a placeholder.
    WriteSettingText(Keys::ProgramName, options.ProgramPath);

    JoinCodes(dialog, options.Scratch, sizeof options.Scratch);
    WriteSettingText(Keys::ErrorCodes, options.Scratch);

    ReadCaption(dialog, IDC_PROCFG_STOPCOUNT, options.StopCount, kStopCountMost);
    WriteSettingText(Keys::OptionsStopErrorCount, options.StopCount);
    // In force at once, as the next start will read it: a text below 1, or letters, mean never; an
    // empty text, the default.
    options.choice->StopErrorCount = ReadSettingNumber(Keys::StopErrorCount);
    EndDialog(dialog, IDOK);
}

void OnAddCode(HWND dialog, SpecialOptionsDialog &options)
{
    ReadCaption(dialog, IDC_PROCFG_CODES, options.Scratch, kScratchMost);
    SendDlgItemMessageA(dialog, IDC_PROCFG_CODES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(options.Scratch));
}

void OnDeleteCode(HWND dialog, SpecialOptionsDialog &options)
{
    ReadCaption(dialog, IDC_PROCFG_CODES, options.Scratch, kScratchMost);
    HWND codes = GetDlgItem(dialog, IDC_PROCFG_CODES);
    // Searching after item 0 runs from item 1 to the last, then item 0.
    LRESULT found = SendMessageA(codes, CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(options.Scratch));
    if (found != CB_ERR)
        SendMessageA(codes, CB_DELETESTRING, static_cast<WPARAM>(found), 0);
    SendMessageA(codes, CB_SETCURSEL, 0, 0);
}

// Fills the shared picker record; the result, when there is one, is in options.PickedFile.
void PrepareFileDialog(HWND dialog, SpecialOptionsDialog &options, const char *startPath, const char *filter,
                       const char *title, DWORD flags)
{
    CopyField(options.PickedFile, startPath);
    options.FileDialog = FilePickerRecord(dialog, filter, options.PickedFile, sizeof options.PickedFile, title, flags);
}

void OnPickProgram(HWND dialog, SpecialOptionsDialog &options)
{
    PrepareFileDialog(dialog, options, options.ProgramPath, kProgramFilter, "Program to execute on error path",
                      OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR);
    if (Platform.GetOpenFileNameA(&options.FileDialog) != 1)
        return;
    options.PickedFile[kPickMost] = '\0';  // whatever the picker did, the pick ends in its buffer
    CopyField(options.ProgramPath, options.PickedFile);
    ShowProgramPath(dialog, options);
}

void OnPickIpFile(HWND dialog, SpecialOptionsDialog &options)
{
    PrepareFileDialog(dialog, options, options.IpFilePath, kIpFileFilter, "My IP address file path",
                      OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR);
    if (Platform.GetSaveFileNameA(&options.FileDialog) != 1)
        return;
    options.PickedFile[kPickMost] = '\0';
    CopyField(options.IpFilePath, options.PickedFile);
    SetDlgItemTextA(dialog, IDC_PROCFG_IPPATH, options.IpFilePath);
}

void OnCommand(HWND dialog, int id, HWND, UINT)
{
    SpecialOptionsDialog *options = OptionsOf(dialog);
    if (options == nullptr)
        return;  // ended at opening: nothing to edit
    switch (id) {
    case IDOK: OnOk(dialog, *options); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case IDC_PROCFG_REBOOT: EnableProgramPath(dialog, false); break;
    case IDC_PROCFG_RUNPROGRAM: EnableProgramPath(dialog, true); break;
    case IDC_PROCFG_PROGRAMPATH: OnPickProgram(dialog, *options); break;
    case IDC_PROCFG_IPPATH: OnPickIpFile(dialog, *options); break;
    case IDC_PROCFG_ADDCODE: OnAddCode(dialog, *options); break;
    case IDC_PROCFG_DELCODE: OnDeleteCode(dialog, *options); break;
    default: break;
    }
}

void OnNcDestroy(HWND dialog)
{
    delete OptionsOf(dialog);
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
}

}  // namespace

INT_PTR CALLBACK SpecialOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(dialog, WM_INITDIALOG, OnInitDialog);
        HANDLE_MSG(dialog, WM_COMMAND, OnCommand);  // FALSE: the dialog manager adds nothing
    case WM_NCDESTROY: OnNcDestroy(dialog); return FALSE;
    default: return FALSE;
    }
}
