// The editor's buffer for the player record on show.
#include "market/screens/player_profile.h"

Player edit_player;
