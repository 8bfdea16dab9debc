/*
 * Each box is built as two lines in a local buffer, then shown through the Platform table, so a
 * test can replace the real message box.
 */
#include "common/error_boxes.h"

#include "common/seams.h"
#include "common/system_error.h"
#include "common/text_rules.h"

void ShowRefusalBox(HWND owner, const char *caption, const char *why)
{
    char text[400];
    FormatText(text, sizeof text, "%s\nNothing was added.", why);
    Platform.MessageBoxA(owner, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

void ShowSystemErrorBox(HWND owner, const char *caption, const char *what, DWORD error, UINT icon)
{
    char reason[256];
    DescribeSystemError(error, reason, sizeof reason);
    // 580 bytes: the longest reason (255), the line break and the terminator leave 323 characters
    // for what.
    char text[MAX_PATH + 320];
    FormatText(text, sizeof text, "%s\n%s", what, reason);
    Platform.MessageBoxA(owner, text, caption, MB_OK | icon);
}
