/*
 * Reads sealed activity files into ActivityFile values and turns edited ones back into signed
 * bytes. A test reads one file or a folder, finds an entry, edits entries or cash in place,
 * renumbers when entries came or went, and calls seal_again last, because the signature has to
 * cover the final content. Nothing is kept between calls.
 */
#include "tests/league/activity_files.h"

#include <algorithm>
#include <cstring>

#include "tests/kit/paths.h"
#include "tests/league/binkd_net.h"

namespace kit {

namespace {

// Reads at most NAME_SIZE bytes, so a name with no terminating zero among them still ends there.
std::string entry_name(const ActivityEntry &e) {
    return std::string(e.name, strnlen(e.name, NAME_SIZE));
}

}   // namespace

int read_activity_file(const std::string &path, const LeaguePublicKey &board,
                       const std::string &league, const std::string &tag, ActivityFile *file) {
    bool there = false;
    std::string bytes = read_file(path, &there);
    // A missing file ends here; one that exists but is empty goes on to the decoder.
    if (!there)
        return ACTIVITY_FILE_BAD;
    return activity_file_decode((const unsigned char *)bytes.data(), bytes.size(), &board,
                                league.c_str(), tag.c_str(), file);
}

std::vector<ActivityFile> read_activity_folder(const std::string &dir, const LeaguePublicKey &board,
                                               const std::string &league, const std::string &tag) {
    std::vector<ActivityFile> files;
    for (const std::string &name : folder_names(dir)) {
        ActivityFile file;
        // A file that fails to decode is left out silently; read_activity_file on its path gives
        // the reason.
        if (read_activity_file(dir + "/" + name, board, league, tag, &file) == ACTIVITY_FILE_OK)
            files.push_back(file);
    }
    std::sort(files.begin(), files.end(), [](const ActivityFile &a, const ActivityFile &b) {
        if (a.first_serial != b.first_serial)
            return a.first_serial < b.first_serial;
        return a.flags > b.flags;   // a baseline with no entries before the first day's file
    });
    return files;
}

std::string seal_again(const ActivityFile &file, const std::string &key_path) {
    LeagueSecretKey key;
    if (league_read_secret_key(key_path.c_str(), &key) != LEAGUE_KEY_OK)
        return "";
    std::vector<unsigned char> bytes;
    int rc = activity_file_encode(&file, &key, &bytes);
    // Runs before the result is looked at, so the key is forgotten when encoding fails too.
    league_forget_secret_key(&key);
    return rc == ACTIVITY_FILE_OK ? std::string(bytes.begin(), bytes.end()) : "";
}

void number_entries(ActivityFile *file) {
    // With first_serial 5, three entries get 5, 6 and 7.
    for (size_t i = 0; i < file->entries.size(); i++)
        file->entries[i].serial = file->first_serial + (int64_t)i;
}

void shift_cash(ActivityFile *file, const std::string &name, size_t from, int32_t delta) {
    for (size_t i = from; i < file->entries.size(); i++)
        if (entry_name(file->entries[i]) == name)
            file->entries[i].cash += delta;
    // `from` has no say here: a matching record takes delta once, however many entries changed.
    for (Player &record : file->records)
        if (std::string(record.name, strnlen(record.name, NAME_SIZE)) == name)
            record.cash += delta;
}

int find_entry(const ActivityFile &file, int type, const std::vector<std::string> &names) {
    for (size_t i = 0; i < file.entries.size(); i++)
        if (file.entries[i].type == type &&
            std::find(names.begin(), names.end(), entry_name(file.entries[i])) != names.end())
            return (int)i;
    return -1;
}

}   // namespace kit
