#include "controls/list_items.h"

#include "common/text_rules.h"

#include <cstdlib>

void ReadListItem(HWND list, ItemList kind, int index, char *out, size_t size)
{
    CopyText(out, size, "");
    bool combo = kind == ItemList::ComboBox;
    LRESULT length = SendMessageA(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)  // CB_ERR and LB_ERR alike
        return;
    // The whole item is read, however long, then cut to the field by the bounded copy.
    char *item = static_cast<char *>(calloc(static_cast<size_t>(length) + 1, 1));
    if (item == nullptr)
        return;
    SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
    CopyText(out, size, item);
    free(item);
}
