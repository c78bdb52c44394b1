// A board's sealed activity files as the test league reads them, and changed as a modified
// board would send them: the entries and records edited, then signed again with the board's
// own key, which the test holds.
#pragma once

#include <string>
#include <vector>

#include "common/league/activity_file.h"
#include "common/league/league_keys.h"

namespace kit {

// Decodes one file (the board's public key, the league and the tag). 0, or the
// ActivityFileResult.
int read_activity_file(const std::string &path, const LeaguePublicKey &board,
                       const std::string &league, const std::string &tag, ActivityFile *file);

// Every file in folder dir that decodes, in chain order (first serial, a baseline first).
std::vector<ActivityFile> read_activity_folder(const std::string &dir, const LeaguePublicKey &board,
                                               const std::string &league, const std::string &tag);

// The file's bytes signed with the secret key at key_path; empty when that fails.
std::string seal_again(const ActivityFile &file, const std::string &key_path);

// After entries were added or taken out: serials from first_serial upwards again.
void number_entries(ActivityFile *file);

// A change a modified board makes look whole: `name`'s entries from index `from` on, and
// its record, hold `delta` more cash.
void shift_cash(ActivityFile *file, const std::string &name, size_t from, int32_t delta);

// The index of the first entry of a type whose player is one of names; -1 when none.
int find_entry(const ActivityFile &file, int type, const std::vector<std::string> &names);

}   // namespace kit
