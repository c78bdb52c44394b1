// The menus that choose something: graphics mode, company, security kind; and paging.
#pragma once

int graphics_menu();   // 1 when the mode changed
// Arrow over the market table from current_company; from_trading picks the menu that "*"
// redraws (1 trading menu, 0 main menu). Returns the chosen company, now current_company;
// the dim arrow stays until clear_company_arrow.
int select_company(int from_trading);
int select_stock_type();   // SecurityKind
int page_sysop();          // clears rows 15-21, pages; returns 1
