// The stock trading menu of the main menu's "Trade" item.
#pragma once

// Runs the trading menu until "Quit Trading": each chosen trade, or the trading help.
void trading_menu();
