// The end-to-end test kit in one include:
//   Screen        (screen.h)       an 80x24 terminal: rows as UTF-8 text, cell attributes, cursor
//   BbsSession    (bbs_session.h)  a board and a caller for one run of market, timectl or the probe
//   drop files    (drop_file.h)    DOOR32.SYS, DOOR.SYS, DORINFO1.DEF, DORINFOn.DEF
//   telnet        (telnet.h)       the client side: escaping, decoding, commands
//   code page 437 (cp437.h)        the glyphs a BBS terminal draws for each byte
//   paths         (paths.h)        the built programs, throw-away directories, whole-file helpers
#pragma once

#include "tests/kit/bbs_session.h"
#include "tests/kit/cp437.h"
#include "tests/kit/drop_file.h"
#include "tests/kit/paths.h"
#include "tests/kit/screen.h"
#include "tests/kit/telnet.h"
