#include "app/report_switch.h"

#include <shellapi.h>

#include "history/history_report.h"

namespace {

bool IsSwitch(const wchar_t *word, const wchar_t *name)
{
    return (word[0] == L'/' || word[0] == L'-') && _wcsicmp(word + 1, name) == 0;
}

}  // namespace

int RunReportSwitch(const wchar_t *commandLine)
{
    int count = 0;
    wchar_t **words = CommandLineToArgvW(commandLine, &count);
    if (words == nullptr)
        return -1;
    bool asked = false;
    for (int index = 1; index < count; ++index)
        asked = asked || IsSwitch(words[index], L"report");
    int code = -1;
    if (asked) {
        // Paths stay wide: a folder the code page cannot write is a folder all the same.
        const wchar_t *path = nullptr, *span = nullptr;
        code = 0;
        for (int index = 1; index < count && code == 0; ++index) {
            if (IsSwitch(words[index], L"report") && index + 1 < count && path == nullptr)
                path = words[++index];
            else if (IsSwitch(words[index], L"span") && index + 1 < count && span == nullptr)
                span = words[++index];
            else
                code = 2;
        }
        if (code == 0)
            code = path == nullptr || path[0] == L'\0' ? 2 : WriteReportFromCommandLine(path, span);
    }
    LocalFree(words);
    return code;
}
