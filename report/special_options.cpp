#include "report/special_options.h"

#include "app/main_dialog.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kPathMost = 255;
constexpr size_t kCodesMost = 255;
constexpr size_t kStopCountMost = 9;
constexpr size_t kScratchMost = 399;  // "+", "--" and the joined list
constexpr size_t kPickMost = 259;     // what a picker can hand back

constexpr char kProgramFilter[] = "EXE files\0*.exe\0Com files\0*.com\0Bat files\0*.bat\0";
constexpr char kIpFileFilter[] = "TXT files\0*.txt\0";

// What the special options dialog holds while it is open; loaded afresh at every opening.
struct SpecialOptionsDialog {
    char ProgramPath[kPathMost + 1];
    char IpFilePath[kPathMost + 1];
    char ErrorCodes[kCodesMost + 1];
    char StopCount[kStopCountMost + 1];
    char Scratch[kScratchMost + 1];
    char PickedFile[kPickMost + 1];
    OPENFILENAMEA FileDialog;  // one record serves both pickers
};
SpecialOptionsDialog Options;

int CheckState(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

void SetCheckState(HWND dialog, int id, int state)
{
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

void ReadCaption(HWND dialog, int id, char *out, size_t most)
{
    GetWindowTextA(GetDlgItem(dialog, id), out, static_cast<int>(most + 1));
}

// Reads item index of the code list, cut to the field: an item can be longer than any room here
// only if something outside the dialog put it there, and it must not overrun in any case.
void ReadCodeItem(HWND codes, int index, char *out, size_t size)
{
    CopyText(out, size, "");
    LRESULT length = SendMessageA(codes, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return;
    std::string item(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(codes, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item[0]));
    CopyText(out, size, item.c_str());
}

// The program button shows the path held, or its placeholder while no program is picked.
void ShowProgramPath(HWND dialog)
{
    const char *caption = Options.ProgramPath[0] != '\0' ? Options.ProgramPath : kProgramNamePlaceholder;
    SetDlgItemTextA(dialog, IDC_PROCFG_PROGRAMPATH, caption);
}

BOOL OnInitDialog(HWND dialog)
{
    // Rotation as the running program has it: opening the dialog changes nothing.
    int rotate = App.settings.RotateHosts != 0 ? BST_CHECKED : BST_UNCHECKED;
    int reboot = ReadSettingNumber(Keys::OptionsRebootOnError);
    int runProgram = ReadSettingNumber(Keys::OptionsRunProgramOnError);
    ReadSettingText(Keys::OptionsProgramName, Options.ProgramPath, sizeof Options.ProgramPath);
    if (EqualsNoCase(Options.ProgramPath, kProgramNamePlaceholder))
        CopyField(Options.ProgramPath, "");  // the placeholder older versions saved: none picked
    ReadSettingText(Keys::OptionsMyIpPathRead, Options.IpFilePath, sizeof Options.IpFilePath);
    ReadSettingText(Keys::OptionsErrorCodes, Options.ErrorCodes, sizeof Options.ErrorCodes);
    ReadSettingText(Keys::OptionsStopErrorCount, Options.StopCount, sizeof Options.StopCount);

    SetDlgItemTextA(dialog, IDC_PROCFG_STOPCOUNT, Options.StopCount);
    SetCheckState(dialog, IDC_PROCFG_ROTATE, rotate);
    SetCheckState(dialog, IDC_PROCFG_REBOOT, reboot);
    SetCheckState(dialog, IDC_PROCFG_RUNPROGRAM, runProgram);
    EnableWindow(GetDlgItem(dialog, IDC_PROCFG_PROGRAMPATH), runProgram != 0);
    ShowProgramPath(dialog);
    SetWindowTextA(GetDlgItem(dialog, IDC_PROCFG_IPPATH), Options.IpFilePath);

    // Codes are kept separated by single blanks; runs of blanks and blanks at the ends give nothing.
    const char *cursor = Options.ErrorCodes;
    char code[kCodesMost + 1];
    while (NextField(cursor, ' ', code, sizeof code))
        SendDlgItemMessageA(dialog, IDC_PROCFG_CODES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(code));
    SendDlgItemMessageA(dialog, IDC_PROCFG_CODES, CB_SETCURSEL, 0, 0);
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
        ReadCodeItem(codes, i, item, sizeof item);
        AppendWholeItem(out, room, item, ' ');
    }
}

void OnOk(HWND dialog)
{
    WriteSettingNumber(Keys::OptionsRunProgramOnError, CheckState(dialog, IDC_PROCFG_RUNPROGRAM));
    WriteSettingNumber(Keys::OptionsRebootOnError, CheckState(dialog, IDC_PROCFG_REBOOT));
    App.settings.RotateHosts = CheckState(dialog, IDC_PROCFG_ROTATE);
    WriteSettingNumber(Keys::OptionsRotateHosts, App.settings.RotateHosts);

    ReadCaption(dialog, IDC_PROCFG_IPPATH, Options.IpFilePath, kPathMost);
    WriteSettingText(Keys::OptionsMyIpPathWrite, Options.IpFilePath);
    // The path held, not the caption: with no program picked the caption is only a placeholder.
    WriteSettingText(Keys::OptionsProgramName, Options.ProgramPath);

    JoinCodes(dialog, Options.Scratch, sizeof Options.Scratch);
    WriteSettingText(Keys::OptionsErrorCodes, Options.Scratch);

    ReadCaption(dialog, IDC_PROCFG_STOPCOUNT, Options.StopCount, kStopCountMost);
    WriteSettingText(Keys::OptionsStopErrorCount, Options.StopCount);
    // In force at once, as the next start will read it: a text below 1, or letters, mean never; an
    // empty text, the default.
    App.settings.StopErrorCount = ReadSettingNumber(Keys::StopErrorCount);
    EndDialog(dialog, 1);
}

void OnAddCode(HWND dialog)
{
    ReadCaption(dialog, IDC_PROCFG_CODES, Options.Scratch, kScratchMost);
    SendDlgItemMessageA(dialog, IDC_PROCFG_CODES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Options.Scratch));
}

void OnDeleteCode(HWND dialog)
{
    ReadCaption(dialog, IDC_PROCFG_CODES, Options.Scratch, kScratchMost);
    HWND codes = GetDlgItem(dialog, IDC_PROCFG_CODES);
    // Searching after item 0 runs from item 1 to the last, then item 0.
    LRESULT found = SendMessageA(codes, CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(Options.Scratch));
    if (found != CB_ERR)
        SendMessageA(codes, CB_DELETESTRING, static_cast<WPARAM>(found), 0);
    SendMessageA(codes, CB_SETCURSEL, 0, 0);
}

// Fills the shared picker record; the result, when there is one, is in Options.PickedFile.
void PrepareFileDialog(HWND dialog, const char *startPath, const char *filter, const char *title, DWORD flags)
{
    CopyField(Options.PickedFile, startPath);
    OPENFILENAMEA &record = Options.FileDialog;
    record = OPENFILENAMEA{};
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    record.hwndOwner = dialog;
    record.hInstance = nullptr;
    record.lpstrFilter = filter;
    record.lpstrCustomFilter = nullptr;
    record.nFilterIndex = 1;
    record.lpstrFile = Options.PickedFile;
    record.nMaxFile = sizeof Options.PickedFile;
    record.lpstrFileTitle = nullptr;
    record.lpstrInitialDir = nullptr;
    record.lpstrTitle = title;
    record.Flags = flags;
    record.lpstrDefExt = nullptr;
    record.lpfnHook = nullptr;
    record.lpTemplateName = nullptr;
}

void OnPickProgram(HWND dialog)
{
    PrepareFileDialog(dialog, Options.ProgramPath, kProgramFilter, "Program to execute on error path",
                      OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    if (Platform.GetOpenFileNameA(&Options.FileDialog) != 1)
        return;
    Options.PickedFile[kPickMost] = '\0';  // whatever the picker did, the pick ends in its buffer
    CopyField(Options.ProgramPath, Options.PickedFile);
    ShowProgramPath(dialog);
}

void OnPickIpFile(HWND dialog)
{
    PrepareFileDialog(dialog, Options.IpFilePath, kIpFileFilter, "My IP address file path",
                      OFN_EXPLORER | OFN_OVERWRITEPROMPT);
    if (Platform.GetSaveFileNameA(&Options.FileDialog) != 1)
        return;
    Options.PickedFile[kPickMost] = '\0';
    CopyField(Options.IpFilePath, Options.PickedFile);
    SetDlgItemTextA(dialog, IDC_PROCFG_IPPATH, Options.IpFilePath);
}

void OnCommand(HWND dialog, int command)
{
    switch (command) {
    case IDOK:
        OnOk(dialog);
        break;
    case IDCANCEL:
        EndDialog(dialog, 1);
        break;
    case IDC_PROCFG_REBOOT:
        EnableWindow(GetDlgItem(dialog, IDC_PROCFG_PROGRAMPATH), FALSE);
        break;
    case IDC_PROCFG_RUNPROGRAM:
        EnableWindow(GetDlgItem(dialog, IDC_PROCFG_PROGRAMPATH), TRUE);
        break;
    case IDC_PROCFG_PROGRAMPATH:
        OnPickProgram(dialog);
        break;
    case IDC_PROCFG_IPPATH:
        OnPickIpFile(dialog);
        break;
    case IDC_PROCFG_ADDCODE:
        OnAddCode(dialog);
        break;
    case IDC_PROCFG_DELCODE:
        OnDeleteCode(dialog);
        break;
    default:
        break;
    }
}

}  // namespace

INT_PTR CALLBACK ProConfig(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        OnCommand(dialog, LOWORD(wParam));
        return FALSE;
    default:
        return FALSE;
    }
}
