// The editor's field entries: a prompt on row 23, one typed line, the field's rule, its
// refusal message (show_error), the store, and on a change the new value redrawn in place on
// the upper screen. An empty answer, and a five-minute warning arriving as the answer, change
// nothing; any other session event ends the session. A multi-value entry asks all its prompts
// in turn, each on its own. Each entry returns 1 when it stored at least one value, else 0.
#pragma once

// Player editor, on the edit buffer (edit_player).
int edit_player_name();
int edit_player_last_played();
int edit_player_last_traded();
int edit_player_graphics_mode();

// Holdings editor, on the edit buffer's holding in the company. A kind the company does not
// trade is refused with its message before anything is asked.
int edit_player_money();
int edit_player_holding(int kind, int company);

// Company editors, on the market in memory.
int edit_general_trend();
int edit_company_name(int company);
int edit_company_symbol(int company);
int edit_company_type(int company);
// Every kind of every company may be edited; a total other than 0 makes the company trade it.
int edit_company_stock(int kind, int company);
