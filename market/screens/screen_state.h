// The fixed 80 x 24 screen: market table (rows 0-13), section bar (14), menu area (15-21),
// "MESSAGES & PROMPTS" (22), prompt line (23). Everything follows the caller's graphics mode (screen_mode(): player.graphics_mode, any
// value outside 0-2 drawn as 0): 0 plain ASCII, 1 code page 437 line characters, 2 line
// characters and colour. Positions are 0-based column, row.
//
// What the screens keep of it for the whole session.
#pragma once

extern int current_company;   // company last chosen in a company selection, 0-11
extern int short_column;      // 1 while the market table's third column shows short sales
