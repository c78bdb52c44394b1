// The markers of the menus and the market table.
#pragma once

// Markers; each moves the cursor first. A graphics mode outside 0-2 draws nothing.
void mark_menu_item(int bright, int column, int row);
void clear_menu_mark(int column, int row);
void mark_company(int bright, int column, int row);
void clear_company_mark(int column, int row);
void clear_company_arrow();   // column 4 of row current_company + 2
