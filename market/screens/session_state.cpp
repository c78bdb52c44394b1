// The session state shared by every part of the game.
#include "market/screens/session_state.h"

char    today[DATE_SIZE];
char    caller_name[NAME_SIZE];
Player  player;
int64_t player_position;
int32_t starting_cash;
int32_t starting_worth;
char    previous_update_date[DATE_SIZE];
int     editor_access;
int32_t password_attempts;
int     session_start;
int     market_loaded;
int     player_loaded;
