/*
 * Settles which character set a session uses and switches the door's output and key translation to
 * it. The setting and the board's choice are only stored when given; door_charset_start_remote
 * weighs them once, so both must be in place before it runs. The result and the reason for it stay
 * in file-level state for the two getters, which answer cp437 until a start has run.
 */
#include "door/charset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/charset_probe.h"
#include "door/door_core.h"
#include "doorlog/door_log.h"

// Outside the enum's 0..2, so "nothing given" stays distinct from a chosen DOOR_CHARSET_CP437,
// which is 0.
constexpr int CHARSET_UNSET = -1;
constexpr size_t REASON_SIZE = 64;

namespace {

int charset_setting = CHARSET_UNSET;   // from door_set_charset
int board_charset = CHARSET_UNSET;     // from door_charset_from_board
// A copy, as charset_wanted hands out a pointer to it later. "DOORDROP.INI" takes 13 bytes with
// its NUL.
char board_file[16] = "";
int charset_in_use = DOOR_CHARSET_CP437;
char charset_reason[REASON_SIZE] = "cp437: default";

}   // namespace

void door_set_charset(int charset) {
    // An unknown value, say 7, still becomes a setting: cp437 then overrides the board's file and
    // VTX_CHARSET.
    charset_setting = (charset == DOOR_CHARSET_UTF8 || charset == DOOR_CHARSET_AUTO)
                          ? charset
                          : DOOR_CHARSET_CP437;
}

void door_charset_from_board(int charset, const char *file_name) {
    // Auto is not accepted from a board. Storing CHARSET_UNSET also clears what an earlier start
    // left, so VTX_CHARSET can decide again.
    board_charset = (charset == DOOR_CHARSET_UTF8 || charset == DOOR_CHARSET_CP437) ? charset
                                                                                    : CHARSET_UNSET;
    snprintf(board_file, sizeof board_file, "%s", file_name);
}

int door_charset_in_use() { return charset_in_use; }
const char *door_charset_reason() { return charset_reason; }

namespace {

const char *charset_word(int charset) {
    return charset == DOOR_CHARSET_UTF8 ? "utf8" : charset == DOOR_CHARSET_AUTO ? "auto" : "cp437";
}

// The setting, else the board's file, else VTX_CHARSET; *from says which ("setting", the
// file's name, "VTX_CHARSET", "default").
int charset_wanted(const char **from) {
    if (charset_setting != CHARSET_UNSET) {
        if (board_charset != CHARSET_UNSET)
            door_log("charset %s from %s not used: the setting (--charset) says %s",
                     charset_word(board_charset), board_file, charset_word(charset_setting));
        *from = "setting";
        return charset_setting;
    }
    if (board_charset != CHARSET_UNSET) {
        door_log("charset %s from %s", charset_word(board_charset), board_file);
        *from = board_file;
        return board_charset;
    }
    static const struct { const char *name; int charset; } NAMES[] = {
        {"cp437", DOOR_CHARSET_CP437},
        {"utf8", DOOR_CHARSET_UTF8},
        {"auto", DOOR_CHARSET_AUTO},
    };
    const char *text = getenv("VTX_CHARSET");
    for (const auto &n : NAMES) {
        // getenv gives null for an unset variable. The match is exact, so "UTF8" in capitals is
        // refused below.
        if (text && strcmp(text, n.name) == 0) {
            *from = "VTX_CHARSET";
            return n.charset;
        }
    }
    // A value the door cannot use is refused as a wrong --charset is, but it only costs the
    // choice: the session goes on with the default. An empty value is no value.
    if (text && text[0])
        door_log("refused the environment: VTX_CHARSET takes cp437, utf8 or auto, not '%.40s'",
                 text);
    *from = "default";
    return DOOR_CHARSET_CP437;
}

// Keys typed while the probe waited were read as bytes: a UTF-8 terminal sent them.
void charset_decode_queue() {
    // The keys are copied out in queue order first, because the write-back starts at index 0
    // wherever the head was: with the head at 3 and two keys left after decoding, they end up at 0
    // and 1.
    unsigned char keys[DOOR_QUEUE_SIZE];
    size_t length = door.queue_length;
    for (size_t i = 0; i < length; i++)
        keys[i] = (unsigned char)door_queue_peek(i);
    length = utf8_keys_feed(&door.utf8_state, keys, length);
    door.queue_head = 0;
    door.queue_length = length;
    for (size_t i = 0; i < length; i++)
        door.queue[i] = keys[i];
}

void charset_use(int charset) {
    charset_in_use = charset;
    door.utf8 = charset == DOOR_CHARSET_UTF8;
    door.utf8_keys = charset == DOOR_CHARSET_UTF8;
    if (door.utf8_keys)
        charset_decode_queue();
}

}   // namespace

void door_charset_start_remote() {
    const char *from = "";
    int wanted = charset_wanted(&from);
    if (wanted == DOOR_CHARSET_AUTO) {
        // The probe writes charset_reason itself, hence the early return. It finishes before
        // charset_use runs, so the keys it left in the queue are decoded if the answer is UTF-8.
        charset_use(charset_probe(charset_reason, sizeof charset_reason));
        return;
    }
    snprintf(charset_reason, sizeof charset_reason, "%s: %s",
             wanted == DOOR_CHARSET_UTF8 ? "utf8" : "cp437", from);
    charset_use(wanted);
}

// Records only: the door's translation flags and the key queue are not touched, and neither the
// setting nor the board's choice is consulted.
void door_charset_start_console(int utf8) {
    charset_in_use = utf8 ? DOOR_CHARSET_UTF8 : DOOR_CHARSET_CP437;
    snprintf(charset_reason, sizeof charset_reason, "console: %s",
             utf8 ? "the locale is UTF-8" : "the locale is not UTF-8");
}
