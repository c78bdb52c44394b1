// Finding out what the caller's terminal does with UTF-8, for the "auto" character set.
//
// The probe sends CR, a cursor-position request (ESC [ 6 n), the three bytes of a UTF-8
// zero-width no-break space (EF BB BF) and a second request. A terminal that decodes UTF-8
// draws nothing for them and reports the same column twice; a code page 437 terminal, or
// a board that converts code page 437 for a UTF-8 terminal, draws three glyphs and reports
// a column three further on. A board that decodes the door's UTF-8 itself and converts it
// for each caller turns the three bytes into one character, which a caller's code page 437
// terminal draws in one column: UTF-8 is then what that board wants from the door. The CR
// first keeps the glyphs from wrapping: they land in columns 1-3 of the row the board left
// the cursor on, and "\r   \r" blanks them again.
// The reports (ESC [ row ; column R) are taken out of the keys, also those that come after
// the probe gave up; keys typed meanwhile stay in order.
#pragma once

#include <cstddef>

struct CursorReport {
    int row;       // 1-based, as the terminal reports it
    int column;    // 1-based
};

constexpr int CHARSET_PROBE_WAIT_MS = 1000;   // from the first request to giving up

// Takes the complete reports out of bytes[0..length): up to max of them go into reports
// (in order), *found says how many, and the bytes around them close up. A report cut off
// at the end stays where it is, since its rest may still come; so does anything that is
// not a report. Returns the new length.
size_t cursor_reports_take(unsigned char *bytes, size_t length, CursorReport *reports, int max,
                           int *found);

// Runs the probe on the open remote session: sends the requests, reads for at most
// CHARSET_PROBE_WAIT_MS and blanks what the probe drew. Returns DOOR_CHARSET_UTF8 when the
// cursor did not move or moved one column, else DOOR_CHARSET_CP437 (it moved further or to
// another row, no whole answer came in time, or
// the caller hung up, which stays noted as the carrier loss it is); reason gets the text
// for the log. Reports still missing are awaited by door_reports_strip.
int charset_probe(char *reason, size_t size);

// Takes late cursor reports out of the key queue while some are still owed. Called by the
// door core after every read.
void door_reports_strip();
