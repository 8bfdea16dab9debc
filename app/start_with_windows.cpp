#include "app/start_with_windows.h"

#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "common/wide_text.h"

#include <cstring>
#include <cwchar>

namespace {

struct RegistryKey {
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static void Close(Type key) { RegCloseKey(key); }
};
using unique_hkey = unique_any<RegistryKey>;

// Room for the longest path the module name gives, its quotes and the switch.
constexpr size_t kCommandMost = MAX_PATH + 8;

}  // namespace

// Wide: the program's folder may have a name the code page cannot write, and a value written in the
// code page would start nothing ("C:\Dir??\TetherPro32.exe").
bool StartWithWindowsCommand(wchar_t *out, size_t size)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = 0;
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return false;  // a path cut short would start nothing
    static const wchar_t kTail[] = L"\" /tray";
    if (length + 1 + wcslen(kTail) + 1 > size)
        return false;
    out[0] = L'"';
    return CopyWide(out + 1, size - 1, path) && CopyWide(out + 1 + length, size - 1 - length, kTail);
}

bool StartsWithWindows()
{
    wchar_t wanted[kCommandMost + 1];
    if (!StartWithWindowsCommand(wanted, kCommandMost + 1))
        return false;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    unique_hkey key(opened);
    // One more than the command: a longer value is not this program's.
    wchar_t held[kCommandMost + 2] = {};
    DWORD type = 0;
    DWORD bytes = sizeof held - sizeof held[0];
    wchar_t name[32];
    AnsiToWide(kRunValueName, name, 32);
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE *>(held), &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    size_t count = bytes / sizeof held[0];
    held[count < kCommandMost + 2 ? count : kCommandMost + 1] = L'\0';  // a stored value need not end in a NUL
    // Paths are the same in any case.
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, held, -1, wanted, -1) == CSTR_EQUAL;
}

LONG SetStartWithWindows(bool start)
{
    if (!start) {
        HKEY opened = nullptr;
        LONG error = RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &opened);
        if (error == ERROR_FILE_NOT_FOUND)
            return 0;  // no key, no value
        if (error != ERROR_SUCCESS)
            return error;
        unique_hkey key(opened);
        error = RegDeleteValueA(key.get(), kRunValueName);
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    wchar_t command[kCommandMost + 1];
    if (!StartWithWindowsCommand(command, kCommandMost + 1))
        return ERROR_FILENAME_EXCED_RANGE;
    HKEY opened = nullptr;
    LONG error = RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    unique_hkey key(opened);
    wchar_t name[32];
    AnsiToWide(kRunValueName, name, 32);
    return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE *>(command),
                          static_cast<DWORD>((wcslen(command) + 1) * sizeof command[0]));
}
