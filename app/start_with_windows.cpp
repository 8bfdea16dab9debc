#include "app/start_with_windows.h"

#include "common/text_rules.h"
#include "common/unique_handle.h"

#include <cstring>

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

bool StartWithWindowsCommand(char *out, size_t size)
{
    CopyText(out, size, "");
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return false;  // a path cut short would start nothing
    return FormatText(out, size, "\"%s\" /tray", path) == length + 8;
}

bool StartsWithWindows()
{
    char wanted[kCommandMost + 1];
    if (!StartWithWindowsCommand(wanted, sizeof wanted))
        return false;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    unique_hkey key(opened);
    // One more than the command: a longer value is not this program's.
    char held[kCommandMost + 2] = {};
    DWORD type = 0;
    DWORD bytes = sizeof held - 1;
    if (RegQueryValueExA(key.get(), kRunValueName, nullptr, &type, reinterpret_cast<BYTE *>(held), &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    held[bytes < sizeof held ? bytes : sizeof held - 1] = '\0';  // a stored value need not end in a NUL
    // Paths are the same in any case.
    return EqualsNoCase(held, wanted);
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
    char command[kCommandMost + 1];
    if (!StartWithWindowsCommand(command, sizeof command))
        return ERROR_FILENAME_EXCED_RANGE;
    HKEY opened = nullptr;
    LONG error = RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    unique_hkey key(opened);
    return RegSetValueExA(key.get(), kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(command),
                          static_cast<DWORD>(strlen(command) + 1));
}
