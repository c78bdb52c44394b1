// The configuration, market.cfg.
#pragma once

#include "common/names_equal.h"

constexpr int CONFIG_VALUE_SIZE = 80;
static_assert(NAME_TEXT_LIMIT == CONFIG_VALUE_SIZE - 1, "a name compares as long as a value");
struct Config {
    char bbs_name[CONFIG_VALUE_SIZE];          // "BBS"
    char doc_file[CONFIG_VALUE_SIZE];          // "market.doc"
    char bulletin_file[CONFIG_VALUE_SIZE];     // "market.bul"; empty = no bulletin
    char sysop_name[CONFIG_VALUE_SIZE];        // "SYSOP", or the file's name padded to 31
    char editor_password[CONFIG_VALUE_SIZE];   // empty = no password, the editor stays closed
};
extern Config config;

void set_default_config();
// 0 all five lines read; -1 the file ended early (lines read are applied); -2 not openable.
int read_config_data();
