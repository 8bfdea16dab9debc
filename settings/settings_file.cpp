#include "settings/settings_file.h"

#include <windows.h>

#include "common/text_rules.h"

// The largest reader takes 511 characters; one scratch buffer serves them all.
constexpr size_t kMostRead = 512;

static void ReadNamed(const SettingKey &key, const char *name, char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    char value[kMostRead] = {};
    DWORD room = static_cast<DWORD>(key.most + 1 < sizeof value ? key.most + 1 : sizeof value);
    GetPrivateProfileStringA(key.section, name, key.defaultText ? key.defaultText : "", value, room, kSettingsFile);
    CopyText(out, size, value);
}

void ReadSettingText(const SettingKey &key, char *out, size_t size) { ReadNamed(key, key.name, out, size); }

void ReadSettingTextAt(const SettingKey &key, int index, char *out, size_t size)
{
    char name[40];
    FormatText(name, sizeof name, "%s%d", key.name, index);
    ReadNamed(key, name, out, size);
}

int ReadSettingNumber(const SettingKey &key)
{
    return static_cast<int>(GetPrivateProfileIntA(key.section, key.name, key.defaultNumber, kSettingsFile));
}

void WriteSettingText(const SettingKey &key, const char *value)
{
    WritePrivateProfileStringA(key.section, key.name, value ? value : "", kSettingsFile);
}

void WriteSettingTextAt(const SettingKey &key, int index, const char *value)
{
    char name[40];
    FormatText(name, sizeof name, "%s%d", key.name, index);
    WritePrivateProfileStringA(key.section, name, value ? value : "", kSettingsFile);
}

void WriteSettingNumber(const SettingKey &key, int value)
{
    char text[16];
    FormatText(text, sizeof text, "%d", value);
    WriteSettingText(key, text);
}
