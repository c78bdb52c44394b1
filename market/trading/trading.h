// Trades, the broker report and the start-of-session reports.
#pragma once

enum TradeKind {
    TRADE_BUY        = 0,
    TRADE_SELL       = 1,
    TRADE_BUY_SHORT  = 2,   // buy back shares sold short
    TRADE_SELL_SHORT = 3,
    TRADE_OPTION     = 4,   // exercise options
};

// One transaction; returns when done, refused or abandoned. Ends the session on a fatal event.
void trade(int kind);

// 1 when a report was shown, 0 when the player lacked the cash or declined.
int broker_report();

// The price-change report since the last visit; clears the crash and split counters.
void show_price_changes();

// Settles margin calls; 1 when the player was wiped out, else 0.
int margin_calls();
