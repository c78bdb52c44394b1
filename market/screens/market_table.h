// The market table, rows 0-13 of the screen.
#pragma once

// Rows 0-13: title bar, column header (for short_column), the twelve company rows.
void show_market_table();
void show_market_row(int company);   // one company row (row company + 2), cleared first
// Set or clear short_column and rewrite the header on row 1 and the third cell of every row.
void show_short_column();
void show_common_column();
// Writes "%9ld" at column 14 + 16 cell of the company's row in the attribute in force; cell 0
// options, 1 the third column, 2 preferred, 3 bonds. The caller sets the attribute.
void update_count_cell(int company, int cell, long count);
