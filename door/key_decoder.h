// Turns the keys a caller's terminal sends into input events: plain characters, and the
// cursor-key escape sequences of ANSI, VT100 and VT220 terminals as PC scan codes.
//
// Recognised (parameters such as the modifier in ESC [ 1 ; 5 A are ignored):
//   Up    ESC [ A   ESC O A
//   Down  ESC [ B   ESC O B
//   Home  ESC [ H   ESC O H   ESC [ L   ESC [ 1 ~   ESC [ 7 ~
//   End   ESC [ F   ESC O F   ESC [ K   ESC O K   ESC [ 4 ~   ESC [ 8 ~
//   PgUp  ESC [ 5 ~   ESC [ V
//   PgDn  ESC [ 6 ~   ESC [ U
// Every other complete sequence (Left, Right, Insert, Delete, function keys) is dropped
// whole: its scan code would read as a capital letter to the game. An ESC that does not
// start a sequence is the Escape key, and the bytes after it are keys of their own.
#pragma once

#include <cstddef>

#include "door/opendoor.h"

enum KeyDecodeResult {
    KEY_DECODED   = 1,   // *event holds the next event; *used bytes belong to it
    KEY_DROPPED   = 2,   // *used bytes were a sequence the game has no use for
    KEY_NEED_MORE = 3,   // the bytes may be the start of a sequence: wait for more
};

// Decodes the first event of bytes[0..length) (length >= 1). complete non-zero means no
// more bytes will come soon (the inter-byte wait has run out, or the caller hung up): a
// partial sequence then gives the Escape key alone. Never answers KEY_NEED_MORE when
// complete is set.
int key_decode(const unsigned char *bytes, size_t length, int complete, DoorInputEvent *event,
               size_t *used);

// Bytes a sequence may take before it is given up as not one.
constexpr size_t KEY_SEQUENCE_MAX = 16;
