// The character set of the caller's connection: code page 437 bytes as they are, or their
// UTF-8 form, chosen once per session at the door start.
//
//   cp437  (the default) every byte goes out as the game wrote it, keys come in as bytes.
//   utf8   every glyph byte (128-255 and the low glyph bytes such as 0x04 and 0x10) goes
//          out as the UTF-8 of its code page 437 character, one character per byte, so
//          cursor positions and columns stay as they are; a character the caller types
//          reaches the game as its code page 437 byte 128-251, or not at all.
//   auto   remote sessions ask the caller's terminal (see door/charset_probe.h): a terminal
//          that shows UTF-8, or a board that decodes UTF-8 for its callers, gets utf8; any
//          other, or one that does not answer, cp437.
// The local console does what it always did: UTF-8 output when the locale says UTF-8.
#pragma once

enum DoorCharset {
    DOOR_CHARSET_CP437 = 0,
    DOOR_CHARSET_UTF8  = 1,
    DOOR_CHARSET_AUTO  = 2,
};

// The setting for the next door start; call before od_init. Anything else than the three
// values counts as DOOR_CHARSET_CP437. Without a call, the character set of the board's
// newer drop file (BBSDEV.DRP, DOORDROP.INI), else the environment variable VTX_CHARSET (cp437, utf8 or auto; read at the door start) decides, else cp437; any other
// non-empty value is refused with a line in the door log, and cp437 is used.
void door_set_charset(int charset);

// Inside the door library, called by od_init for every start: the character set the
// board's newer drop file (file_name) gives, -1 none. It counts as the setting would, below
// a setting made with door_set_charset and above VTX_CHARSET.
void door_charset_from_board(int charset, const char *file_name);

// After the door start: DOOR_CHARSET_CP437 or DOOR_CHARSET_UTF8, what the session uses.
int door_charset_in_use();

// After the door start: a short text for the log saying how the choice was made, such as
// "auto: cursor did not move" or "cp437: setting".
const char *door_charset_reason();

// Inside the door library, called by od_init once the connection is open: makes the
// choice for a remote session (running the probe for auto) and sets the session's output
// translation and key decoding.
void door_charset_start_remote();

// Inside the door library: records what the local console does (utf8 non-zero when the
// locale's output translation is on).
void door_charset_start_console(int utf8);
