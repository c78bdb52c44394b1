// Menus in plain output: the title, then one "key: action" line per item, the keys being
// a, b, c ... in the order of the items. The menu loop takes an item's key as choosing it
// and names the marked item by the text shown here.
#pragma once

// The title and the items (texts as the menus hold them, "[ ] " and all).
void show_plain_menu(const char *title, const char *const *items, int count);
// The companies as the company selection's items: "a: IGM Intergalactic Mining", ...
void show_plain_companies();

// The text of an item of the menu last shown (its "[ ] " left off), or "" for none.
const char *plain_item_text(int item);
// The item a key chooses in a menu of count items, or -1 when it chooses none.
int plain_key_item(int key, int count);
char plain_item_key(int item);
