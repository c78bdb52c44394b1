// The sysop's editor: players, companies, the general trend.
//
// Player records are changed in market.plr: a changed record is written back when the sysop
// leaves it (PgUp, PgDn, "Exit editor"); the caller's own record is changed in the session's
// copy at that moment too, which the session end saves. Companies and the general trend are
// changed in the market in memory at once and reach market.dat when the session ends.
#pragma once

// The editor main menu, until "Exit Editor". Drawn over whatever the upper screen shows; the
// caller repaints the main screen afterwards.
void editor_main();

// The player editor: one record of market.plr at a time from the first, the holding of one
// company (from company 0) on show.
void player_edit();

// The holdings editor on the player editor's record, for *company (0-11), which PgUp and PgDn
// move. Returns true when a field was changed during this visit; writes nothing itself.
bool holdings_edit(int *company);

// The company editor, from company 0; the general trend.
void company_edit();

// The company's name, symbol, type and history.
void company_profile_edit(int company);

// The company's four securities: totals, available counts, prices, trends.
void company_stocks_edit(int company);
