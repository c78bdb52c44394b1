// The state of the one session this process plays, shared by the parts of the game that
// need it. Set up by the start-up (mkinit, market/session/startup.h).
#pragma once

#include <cstdint>

#include "common/records.h"

extern char today[DATE_SIZE];                  // today's date, fixed at door start
extern char caller_name[NAME_SIZE];            // as the door library reports it, 31 at most
extern Player player;                          // the caller's record in memory
extern int64_t player_position;                // byte position in market.plr (end: new player)
extern int32_t starting_cash;                  // cash when the record was found or created
extern int32_t starting_worth;                 // net worth then: cash and holdings at last prices
extern char previous_update_date[DATE_SIZE];   // market.last_update before today's update
extern int editor_access;                      // 1: Ctrl-E opens the password question
extern int32_t password_attempts;              // wrong editor passwords this session
extern int session_start;                      // seconds after local midnight at program start
extern int market_loaded;                      // 1 once start-up has read or made the market
extern int player_loaded;                      // 1 once the caller's record was found or created
