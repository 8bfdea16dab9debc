// Reading an item of a combo box or a list box into a fixed field, whatever the item's length.
#pragma once
#include <windows.h>

#include <cstddef>

enum class ItemList { ComboBox, ListBox };

// Item index of list, cut to the field; empty when there is no such item. An item can be longer than
// the field only if something outside the dialog put it there, and it must not overrun in any case.
void ReadListItem(HWND list, ItemList kind, int index, char *out, size_t size);
