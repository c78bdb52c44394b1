// Menus and the company selection as lists of "key: action" for plain output.
#include "market/screens/plain_menu.h"

#include <cstring>

#include "common/market_file.h"
#include "market/terminal/terminal.h"

namespace {

constexpr int PLAIN_ITEMS_MAX = 26;   // one key per letter

const char *const *shown_items;
int shown_count;

// A menu's item text without the marker's brackets in front.
const char *item_words(const char *item) {
    return std::strncmp(item, "[ ] ", 4) == 0 ? item + 4 : item;
}

}   // namespace

char plain_item_key(int item) {
    return (char)('a' + item);
}

int plain_key_item(int key, int count) {
    if (count > PLAIN_ITEMS_MAX)
        count = PLAIN_ITEMS_MAX;
    int item = key - 'a';
    return item >= 0 && item < count ? item : -1;
}

void show_plain_menu(const char *title, const char *const *items, int count) {
    if (count > PLAIN_ITEMS_MAX)
        count = PLAIN_ITEMS_MAX;
    shown_items = items;
    shown_count = count;
    put_text("%s\r\n", title);
    for (int i = 0; i < count; i++)
        put_text("%c: %s\r\n", plain_item_key(i), item_words(items[i]));
}

void show_plain_companies() {
    for (int i = 0; i < COMPANY_COUNT; i++) {
        const Company &c = market.companies[i];
        put_text("%c: %.3s %.31s\r\n", plain_item_key(i), c.symbol, c.name);
    }
}

const char *plain_item_text(int item) {
    if (item < 0 || item >= shown_count)
        return "";
    return item_words(shown_items[item]);
}
