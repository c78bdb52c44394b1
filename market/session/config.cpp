// market.cfg: five lines of sysop settings, each with a default but the editor password.
#include "market/session/config.h"

#include <cstring>

#include "common/file_access.h"
#include "market/session/text_lines.h"

namespace {

const int CONFIG_LINE_LIMIT = 79;   // characters per line; a longer line is split
const int SYSOP_NAME_WIDTH = 31;

}   // namespace

// The defaults until market.cfg is read.
Config config = {"BBS", "market.doc", "market.bul", "SYSOP", ""};

void set_default_config() {
    std::memset(&config, 0, sizeof config);
    std::strcpy(config.bbs_name, "BBS");
    std::strcpy(config.doc_file, "market.doc");
    std::strcpy(config.bulletin_file, "market.bul");
    std::strcpy(config.sysop_name, "SYSOP");
}

namespace {

// The value is the line up to its first CR or LF, at most `width` characters.
void config_take_value(char *setting, const char *line, int width) {
    int n = 0;
    while (n < width && line[n] != '\0' && line[n] != '\r' && line[n] != '\n') {
        setting[n] = line[n];
        n++;
    }
    setting[n] = '\0';
}

}   // namespace

int read_config_data() {
    FileHandle file;
    file_init(&file, "market.cfg");
    if (file_open(&file, FILE_READ, 0, 0) != 0)
        return -2;

    char *settings[5] = {config.bbs_name, config.doc_file, config.bulletin_file,
                         config.sysop_name, config.editor_password};
    char line[CONFIG_LINE_LIMIT + 3];
    int rc = 0;
    for (int i = 0; i < 5; i++) {
        if (read_text_line(file.stream, line, CONFIG_LINE_LIMIT) < 0) {
            rc = -1;
            break;
        }
        config_take_value(settings[i], line, i == 3 ? SYSOP_NAME_WIDTH : CONFIG_LINE_LIMIT);
        if (i == 3) {
            // held padded: the editor-access test compares it without trailing blanks
            int n = (int)std::strlen(config.sysop_name);
            while (n < SYSOP_NAME_WIDTH)
                config.sysop_name[n++] = ' ';
            config.sysop_name[n] = '\0';
        }
    }
    file_close(&file);
    return rc;
}
