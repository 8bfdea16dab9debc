#include "controls/list_items.h"

#include "common/text_rules.h"

#include <string>

void ReadListItem(HWND list, ItemList kind, int index, char *out, size_t size)
{
    CopyText(out, size, "");
    bool combo = kind == ItemList::ComboBox;
    LRESULT length = SendMessageA(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)  // CB_ERR and LB_ERR alike
        return;
    std::string item(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item[0]));
    CopyText(out, size, item.c_str());
}
