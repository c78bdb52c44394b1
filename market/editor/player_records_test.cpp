// The player editor's records in market.plr: loads, write-backs, the caller's own record, and
// records that another copy of the game moved in between.
#include <dirent.h>
#include <unistd.h>

#include "common/sparse_players.h"
#include "market/editor/editor.h"
#include "market/editor/editor_test_support.h"
#include "market/editor/player_records.h"

namespace {

using PlayerRecords = EditorTest;

// Descriptors of this process open on market.plr.
int open_player_files() {
    // Walks this process's own descriptor links, so a file left open by a load or a write-back is
    // caught whichever function opened it.
    int count = 0;
    DIR *fds = opendir("/proc/self/fd");
    // A failure gives -1, not 0, so a check for no open files fails instead of passing unchecked.
    if (fds == nullptr) return -1;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return -1;
    // The links under /proc/self/fd hold absolute paths, so the relative name has to be completed
    // with the working directory before the two can be equal.
    std::string wanted = std::string(cwd) + "/market.plr";
    while (struct dirent *entry = readdir(fds)) {
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink writes no terminator; the byte held back from the size leaves room for the one
        // added below.
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        // The entries "." and ".." are no symbolic links, so readlink fails on them and they are
        // passed over.
        if (n <= 0) continue;
        target[n] = '\0';
        if (wanted == target) count++;
    }
    closedir(fds);
    return count;
}

// The profile's text left of the arrow and the company symbols.
std::string profile_text(const kit::Screen &s, int row) {
    std::string text = s.text_at(0, row, 58);
    // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the result is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Cuts out one record as raw bytes, so that comparisons also cover fields no test names. Index 2
// starts at 2 * PLAYER_FILE_SIZE; an index past the end of the string makes substr throw.
std::string record_bytes(const std::string &file, int index) {
    return file.substr((size_t)index * PLAYER_FILE_SIZE, PLAYER_FILE_SIZE);
}

TEST_F(PlayerRecords, ALoadLeavesNothingOpenAndShowsTheStoredRecord) {
    write_players(three_players());
    Player buffer;
    EditedRecord record;
    // Positions are bytes, not record numbers: one record size is the second record, BOB.
    ASSERT_EQ(RECORD_OK, load_player_record(PLAYER_FILE_SIZE, 0, &buffer, &record));
    EXPECT_EQ(0, open_player_files());
    EXPECT_STREQ("BOB", buffer.name);
    EXPECT_EQ(200, buffer.cash);
    EXPECT_EQ(PLAYER_FILE_SIZE, record.position);
    EXPECT_EQ(0, record.own);
    EXPECT_EQ(0, record.changed);

    buffer.cash = 5;
    // The caller has to set the flag itself; with it clear the write-back returns RECORD_OK and
    // leaves the file as it was.
    record.changed = 1;
    ASSERT_EQ(RECORD_OK, write_back_player_record(&buffer, &record));
    EXPECT_EQ(0, open_player_files());
    EXPECT_EQ(0, record.changed);
    EXPECT_EQ(5, read_players()[1].cash);
}

TEST_F(PlayerRecords, LoadsStopAtTheEndOfTheFile) {
    write_players(three_players());
    // A recognisable name in the buffer shows whether a failed load wrote to it.
    Player buffer = make_player("UNTOUCHED", 1);
    EditedRecord record = {};
    // (one past the last is the new caller's place)
    EXPECT_EQ(RECORD_END, load_player_record(4 * PLAYER_FILE_SIZE, 0, &buffer, &record));
    // The new caller's place is exactly 3 * PLAYER_FILE_SIZE. One byte further is past the end but
    // is not that place, so the session's copy must not be shown there.
    EXPECT_EQ(RECORD_END, load_player_record(3 * PLAYER_FILE_SIZE + 1, 0, &buffer, &record));
    EXPECT_STREQ("UNTOUCHED", buffer.name);
    EXPECT_EQ(RECORD_NO_SEEK, load_player_record(-PLAYER_FILE_SIZE, 0, &buffer, &record));
    remove("market.plr");
    // Update mode must not create a missing file: the load reports it, even at position 0 where a
    // new caller could otherwise be shown.
    EXPECT_EQ(RECORD_NO_FILE, load_player_record(0, 1, &buffer, &record));
    EXPECT_STREQ("UNTOUCHED", buffer.name);
}

TEST_F(PlayerRecords, TheCallersRecordIsShownFromTheSession) {
    std::vector<Player> players = three_players();
    players[1] = make_player("sysop", 1);   // the caller's record as stored before this session
    write_players(players);
    Player buffer;
    EditedRecord record;
    // The stored name is lower case and the session's is SYSOP, so this load also relies on the
    // names being compared without regard to case.
    ASSERT_EQ(RECORD_OK, load_player_record(PLAYER_FILE_SIZE, 0, &buffer, &record));
    EXPECT_EQ(1, record.own);
    EXPECT_EQ(999, buffer.cash);          // this session's cash, not the file's 2000

    buffer.cash = 4321;
    record.changed = 1;
    ASSERT_EQ(RECORD_OK, write_back_player_record(&buffer, &record));
    EXPECT_EQ(4321, player.cash);         // the session end saves this
    EXPECT_EQ(4321, read_players()[1].cash);
    // The write-back also has to leave player_position at the byte where the caller's record now
    // lies.
    EXPECT_EQ(PLAYER_FILE_SIZE, player_position);
}

// Were every record of that name taken for the caller's, editing the duplicate would overwrite the
// session's copy. The second record must therefore come from the file, with its 2000 and not the
// session's 999.
TEST_F(PlayerRecords, OnlyTheFirstRecordOfTheCallersNameIsTheCallers) {
    std::vector<Player> players = {make_player("SYSOP", 1), make_player("SYSOP", 2)};
    write_players(players);
    Player buffer;
    EditedRecord record;
    ASSERT_EQ(RECORD_OK, load_player_record(PLAYER_FILE_SIZE, 0, &buffer, &record));
    EXPECT_EQ(0, record.own);
    EXPECT_EQ(2000, buffer.cash);
}

TEST_F(PlayerRecords, ANewCallerIsShownPastTheLastRecordAndWrittenThere) {
    write_players(three_players());
    Player buffer;
    EditedRecord record;
    // Three records fill bytes 0 up to 3 * PLAYER_FILE_SIZE, so this position is where a fourth
    // would start. No record is stored there, and the buffer is filled from the session.
    ASSERT_EQ(RECORD_OK, load_player_record(3 * PLAYER_FILE_SIZE, 0, &buffer, &record));
    EXPECT_EQ(1, record.own);
    EXPECT_STREQ("SYSOP", buffer.name);
    EXPECT_EQ(RECORD_END, load_player_record(4 * PLAYER_FILE_SIZE, 0, &buffer, &record));

    ASSERT_EQ(RECORD_OK, load_player_record(3 * PLAYER_FILE_SIZE, 0, &buffer, &record));
    buffer.cash = 77;
    record.changed = 1;
    ASSERT_EQ(RECORD_OK, write_back_player_record(&buffer, &record));
    std::vector<Player> stored = read_players();
    // The write-back at the old end of the file makes it grow from three records to four; the
    // caller is not merged into a stored player.
    ASSERT_EQ(4u, stored.size());
    EXPECT_STREQ("SYSOP", stored[3].name);
    EXPECT_EQ(77, stored[3].cash);
    // Now stored, the caller's record is no longer shown a second time past the end.
    EXPECT_EQ(RECORD_END, load_player_record(4 * PLAYER_FILE_SIZE, 0, &buffer, &record));
}

// A sparse market.plr of more than 4 GiB: the records on both sides of the 2 GiB and 4 GiB
// marks are loaded where they are, one after the other as PgDn and PgUp step, and an edit is
// written back to its own record.
TEST_F(PlayerRecords, RecordsPastTwoAndFourGiBAreReachedAndWrittenInPlace) {
    // Both pairs are put in place before the first load, so the file already reaches past 4 GiB
    // when the records at the 2 GiB mark are read. A position cut to 32 bits would go wrong here:
    // 2147483648 turns negative when signed, and 4294967296 becomes 0.
    for (int64_t mark : {MARK_2_GIB, MARK_4_GIB}) {
        const int64_t below = record_below(mark);
        // The skip leaves the whole test, since a file system that cannot hold so large a sparse
        // file says nothing about the editor.
        if (put_player_at("market.plr", below, make_player("BELOW", 1)) != 0 ||
            put_player_at("market.plr", below + PLAYER_FILE_SIZE, make_player("PAST", 2)) != 0)
            GTEST_SKIP() << "no sparse file of 4 GiB here";
    }
    for (int64_t mark : {MARK_2_GIB, MARK_4_GIB}) {
        SCOPED_TRACE(mark);
        const int64_t below = record_below(mark);
        Player buffer;
        EditedRecord record;
        ASSERT_EQ(RECORD_OK, load_player_record(below, 0, &buffer, &record));
        EXPECT_STREQ("BELOW", buffer.name);
        // The position is passed by value, so it is worked out from record before the load fills
        // record again.
        ASSERT_EQ(RECORD_OK, load_player_record(record.position + PLAYER_FILE_SIZE, 0, &buffer, &record));
        EXPECT_STREQ("PAST", buffer.name);
        EXPECT_EQ(below + PLAYER_FILE_SIZE, record.position);

        buffer.cash = 4242;
        record.changed = 1;
        ASSERT_EQ(RECORD_OK, write_back_player_record(&buffer, &record));
        EXPECT_EQ(below + PLAYER_FILE_SIZE, record.position);
        Player stored[2];
        // Both neighbours are read back by position: the edit must reach PAST, and BELOW must keep
        // its 2000, which it would lose if the write landed one record too low.
        ASSERT_EQ(0, get_player_at("market.plr", below, &stored[0]));
        ASSERT_EQ(0, get_player_at("market.plr", below + PLAYER_FILE_SIZE, &stored[1]));
        EXPECT_STREQ("BELOW", stored[0].name);
        EXPECT_EQ(2000, stored[0].cash);
        EXPECT_STREQ("PAST", stored[1].name);
        EXPECT_EQ(4242, stored[1].cash);

        // The write-back left record.position on PAST, so one record size less is BELOW again, as
        // PgUp steps.
        ASSERT_EQ(RECORD_OK, load_player_record(record.position - PLAYER_FILE_SIZE, 0, &buffer, &record));
        EXPECT_STREQ("BELOW", buffer.name);
    }
}

TEST_F(PlayerRecords, AnUnchangedRecordIsNeverWritten) {
    Player buffer = make_player("BOB", 1);
    // The last 0 is the changed flag. No market.plr exists in this test, so a write-back that went
    // to the file in spite of the flag would either fail or create it.
    EditedRecord record = {PLAYER_FILE_SIZE, "BOB", 0, 0};
    EXPECT_EQ(RECORD_OK, write_back_player_record(&buffer, &record));
    EXPECT_FALSE(file_exists("market.plr"));
}

// Another copy's daily rewrite dropped the first record: BOB now sits where ALICE was.
TEST_F(PlayerRecords, ARecordThatMovedIsFoundAgainByItsName) {
    write_players(three_players());
    Player buffer;
    EditedRecord record;
    ASSERT_EQ(RECORD_OK, load_player_record(PLAYER_FILE_SIZE, 0, &buffer, &record));
    std::vector<Player> rewritten = three_players();
    rewritten.erase(rewritten.begin());
    write_players(rewritten);
    // Taken after the rewrite, so any difference from the later copy comes from the write-back
    // alone.
    const std::string before = read_whole_file("market.plr");

    // The new name is only in the buffer, while the file still says BOB. The search has to use
    // record.stored_name; looking for ROBERT would find nothing and add a third record at the end.
    std::strcpy(buffer.name, "ROBERT");
    buffer.cash = 5000;
    record.changed = 1;
    ASSERT_EQ(RECORD_OK, write_back_player_record(&buffer, &record));
    const std::string after = read_whole_file("market.plr");
    ASSERT_EQ(before.size(), after.size());
    // CAROL now sits at the position BOB was loaded from. A write there without checking the name
    // first would have replaced her.
    EXPECT_EQ(record_bytes(before, 1), record_bytes(after, 1));   // CAROL untouched
    std::vector<Player> stored = read_players();
    EXPECT_STREQ("ROBERT", stored[0].name);
    EXPECT_EQ(5000, stored[0].cash);
    // The record description follows the write: position goes from one record size to 0, and
    // stored_name becomes ROBERT, so that a second edit is looked up under the name now on file.
    EXPECT_EQ(0, record.position);
    EXPECT_STREQ("ROBERT", record.stored_name);
}

TEST_F(PlayerRecords, ARecordNoLongerInTheFileGoesToItsEnd) {
    write_players(three_players());
    Player buffer;
    EditedRecord record;
    ASSERT_EQ(RECORD_OK, load_player_record(PLAYER_FILE_SIZE, 0, &buffer, &record));
    std::vector<Player> rewritten = three_players();
    // Two records remain, and the position BOB was loaded from now holds CAROL, so neither the
    // position nor a search by name leads to him.
    rewritten.erase(rewritten.begin() + 1);   // BOB purged
    write_players(rewritten);
    buffer.cash = 1;
    record.changed = 1;
    ASSERT_EQ(RECORD_OK, write_back_player_record(&buffer, &record));
    std::vector<Player> stored = read_players();
    ASSERT_EQ(3u, stored.size());
    EXPECT_STREQ("ALICE", stored[0].name);
    EXPECT_STREQ("CAROL", stored[1].name);
    EXPECT_STREQ("BOB", stored[2].name);
    // ALICE and CAROL take up the first two record sizes, so BOB is added at 2 * PLAYER_FILE_SIZE
    // and the position moves there.
    EXPECT_EQ(2 * PLAYER_FILE_SIZE, record.position);
}

TEST_F(PlayerRecords, AFailedWriteStillLeavesTheCallersEditInTheSession) {
    std::vector<Player> players = {make_player("SYSOP", 1)};
    write_players(players);
    Player buffer;
    EditedRecord record;
    ASSERT_EQ(RECORD_OK, load_player_record(0, 1, &buffer, &record));
    ASSERT_EQ(1, record.own);
    // The file disappears between load and write-back, so the load succeeds and only the write can
    // fail.
    ASSERT_EQ(0, remove("market.plr"));
    buffer.cash = 31;
    record.changed = 1;
    // A file that cannot be opened is reported here as RECORD_NO_WRITE, not as RECORD_NO_FILE as a
    // load would. The session's copy is updated before the file is tried, which is why the 31
    // survives in player.
    EXPECT_EQ(RECORD_NO_WRITE, write_back_player_record(&buffer, &record));
    EXPECT_EQ(31, player.cash);
    // The flag is cleared after a failure too, so a further write-back does nothing unless a field
    // is changed again.
    EXPECT_EQ(0, record.changed);
}

// A name the editor stored is blank-filled to 31; the caller's name has no blanks after it.
TEST_F(PlayerRecords, TheCallersNameMatchesWhateverItsCaseAndTrailingBlanks) {
    const char *stored_names[] = {"SYSOP                          ", "Sysop", "sysop   "};
    for (const char *name : stored_names) {
        // ALICE comes first so that the match has to be made by name and not by being the first
        // record.
        std::vector<Player> players = {make_player("ALICE", 1), make_player(name, 1)};
        write_players(players);
        Player buffer;
        EditedRecord record;
        ASSERT_EQ(RECORD_OK, load_player_record(PLAYER_FILE_SIZE, 0, &buffer, &record)) << name;
        EXPECT_EQ(1, record.own) << "'" << name << "'";
        EXPECT_EQ(999, buffer.cash) << "'" << name << "'";
    }
}

// A damaged record whose name fills all 32 bytes: used as 31 characters, its bytes kept.
TEST_F(PlayerRecords, AnUnterminatedNameIsReadAsItsFirst31Characters) {
    std::vector<Player> players = three_players();
    // Fills the terminator's byte as well, so any plain string function on this field would read
    // on into the next one.
    std::memset(players[1].name, 'N', NAME_SIZE);
    write_players(players);
    const std::string before = read_whole_file("market.plr");
    Player buffer;
    EditedRecord record;
    ASSERT_EQ(RECORD_OK, load_player_record(PLAYER_FILE_SIZE, 0, &buffer, &record));
    EXPECT_EQ(std::string(31, 'N'), std::string(record.stored_name));
    buffer.cash = 1;
    record.changed = 1;
    // The file holds 32 letters and stored_name 31, yet the two must count as the same name. If
    // they did not, the record would be taken as gone and added at the end, and the size check
    // below would fail.
    ASSERT_EQ(RECORD_OK, write_back_player_record(&buffer, &record));
    const std::string after = read_whole_file("market.plr");
    ASSERT_EQ(before.size(), after.size());
    // Compares all 32 bytes, so a terminator written into the last one would show up even though
    // the name reads the same.
    EXPECT_EQ(before.substr(PLAYER_FILE_SIZE, NAME_SIZE), after.substr(PLAYER_FILE_SIZE, NAME_SIZE));
    EXPECT_EQ(1, read_players()[1].cash);
    EXPECT_EQ(record_bytes(before, 2), record_bytes(after, 2));

    begin(KEY_PGDN KEY_END "\r");
    player_edit();
    // The label takes 22 columns and the name 31, 53 together, which fits in the 58 that
    // profile_text reads.
    EXPECT_EQ("    Player name     : " + std::string(31, 'N'), profile_text(screen(), 2));
}

// --- through the player editor's menu

// Player name, then holdings: money; out of both menus.
const std::string RENAME_AND_PAY = std::string("\r") + "new name\r" + "2222\r" + "\r" + "5000\r" +
                                   KEY_END + "\r" + KEY_END + "\r";

TEST_F(PlayerRecords, EditingAnotherPlayerChangesExactlyItsRecordInPlace) {
    std::vector<Player> players = three_players();
    players.insert(players.begin(), make_player("SYSOP", 1));
    write_players(players);
    const std::string before = read_whole_file("market.plr");
    // Makes sure the file is nothing but four records, as record_bytes assumes when it multiplies
    // an index by the record size.
    ASSERT_EQ(4u * PLAYER_FILE_SIZE, before.size());

    // Two steps forward from SYSOP pass ALICE and stop on BOB, record 2. The adjacent literals are
    // joined before the + is applied.
    begin(KEY_PGDN KEY_PGDN + RENAME_AND_PAY);
    player_edit();
    const std::string after = read_whole_file("market.plr");
    ASSERT_EQ(before.size(), after.size());
    // Records 0 and 1 were shown on the way and must not be written for that; record 3 would
    // suffer from a write that is too long.
    EXPECT_EQ(record_bytes(before, 0), record_bytes(after, 0));
    EXPECT_EQ(record_bytes(before, 1), record_bytes(after, 1));
    EXPECT_EQ(record_bytes(before, 3), record_bytes(after, 3));

    Player expected = players[2];
    // The editor stores the name in capitals and blank-filled: 8 characters, 23 blanks and the
    // terminator make the 32 bytes copied.
    std::memcpy(expected.name, "NEW NAME                       ", NAME_SIZE);
    expected.cash = 5000;
    int fd = open("expected.plr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // The expected record goes through write_player into a file of its own, so stored bytes are
    // compared with stored bytes and a change to any other field is noticed.
    ASSERT_EQ(PLAYER_FILE_SIZE, write_player(fd, &expected));
    close(fd);
    EXPECT_EQ(read_whole_file("expected.plr"), record_bytes(after, 2));
    EXPECT_EQ(999, player.cash);   // the caller's record in the session is not touched
}

TEST_F(PlayerRecords, LeavingTheCallersRecordWritesTheSessionsCopy) {
    std::vector<Player> players = three_players();
    players.insert(players.begin(), make_player("SYSOP", 1));
    write_players(players);
    // Typing the same name again is enough to mark the record as changed, so leaving the menu
    // writes it, and the session's 999 goes to the file with it.
    begin(std::string("\r") + "sysop\r" + KEY_END + "\r");
    player_edit();
    EXPECT_EQ(999, read_players()[0].cash);
    EXPECT_STREQ("SYSOP                          ", player.name);
}

TEST_F(PlayerRecords, PagingPastEitherEndKeepsTheRecordAndWritesNothing) {
    std::vector<Player> players = {make_player("SYSOP", 1)};
    write_players(players);
    const std::string before = read_whole_file("market.plr");
    begin(KEY_PGDN "Q" KEY_PGUP "I" KEY_END "\r");
    player_edit();
    std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("End of file encountered!\x07"));
    EXPECT_NE(std::string::npos, out.find("Beginning of file encountered!\x07"));
    // The caller's record is shown with values that differ from the file. That difference alone
    // must not count as a change, or merely looking would store it.
    EXPECT_EQ(before, read_whole_file("market.plr"));   // the session's cash 999 is not written
    const kit::Screen &s = screen();
    EXPECT_EQ("    Player name     : SYSOP", profile_text(s, 2));
    EXPECT_EQ("    Total in cash  : $999.00", profile_text(s, 11));
}

TEST_F(PlayerRecords, PagingWalksTheRecordsAndBack) {
    write_players(three_players());
    // Both 3 and PgDn step forward, 9 and PgUp step back. SYSOP is not in the file and so forms a
    // fourth place after CAROL. The last case goes ALICE, BOB, CAROL, then back to BOB and ALICE,
    // and its final 9 stays on ALICE because there is nothing before her.
    const struct { const char *keys; const char *name; long cash; } cases[] = {
        {"", "ALICE", 100},
        {KEY_PGDN, "BOB", 200},
        {"3", "BOB", 200},
        {"33", "CAROL", 300},
        {KEY_PGDN KEY_PGDN, "CAROL", 300},
        {"333", "SYSOP", 999},                   // the new caller, past the last record
        {"3333", "SYSOP", 999},
        {"3339", "CAROL", 300},
        {"339" KEY_PGUP "9", "ALICE", 100},
    };
    for (const auto &c : cases) {
        begin(std::string(c.keys) + KEY_END + "\r");
        player_edit();
        const kit::Screen &s = screen();
        EXPECT_EQ(std::string("    Player name     : ") + c.name, profile_text(s, 2)) << c.keys;
        EXPECT_EQ("    Total in cash  : $" + std::to_string(c.cash) + ".00", profile_text(s, 11))
            << c.keys;
        // Ends this run before the next case begins its own, so each case starts from the first
        // record with fresh output.
        door_test_end();
    }
}

TEST_F(PlayerRecords, WithoutAPlayerFileTheEditorSaysSoAndReturns) {
    // The keys would leave the menu if it did open, so a wrong result shows in the checks below.
    begin(KEY_END "\r");
    player_edit();
    EXPECT_NE(std::string::npos, door_test_output().find("Error - Can't access player file\x07"));
    EXPECT_EQ(std::string::npos, door_test_output().find("PLAYER EDIT MENU"));
}

TEST_F(PlayerRecords, AFileWithoutAWholeRecordIsReportedAndLogged) {
    // With a caller loaded, position 0 would count as the place just past the last whole record,
    // and the session's copy would be shown instead of the error.
    player_loaded = 0;   // no caller's record to show in its place
    write_whole_file("market.plr", std::string(100, 'x'));
    begin(KEY_END "\r");
    player_edit();
    EXPECT_NE(std::string::npos, door_test_output().find("Error - Can't read player file"));
    // The same message has to reach market.err as well as the caller's screen.
    EXPECT_NE(std::string::npos, read_whole_file("market.err").find("Error - Can't read player file"));
}

TEST_F(PlayerRecords, TheEditorStartsAtTheFirstRecordEveryTime) {
    write_players(three_players());
    // PgDn goes to BOB, four cursor-down sequences and Enter open the holdings, and the PgDn there
    // moves the company. The two End and Enter pairs then leave the holdings and the profile.
    begin(std::string(KEY_PGDN) + "\x1b[B\x1b[B\x1b[B\x1b[B\r" + KEY_PGDN + KEY_END + "\r" +
          KEY_END + "\r");
    player_edit();
    // Shows that the selection really moved; without this the 0 expected after the second run
    // would prove nothing about a reset.
    EXPECT_EQ(1, editor_selected_company);   // the holdings editor moved it
    door_test_end();
    begin(KEY_END "\r");
    player_edit();
    EXPECT_EQ("    Player name     : ALICE", profile_text(screen(), 2));
    EXPECT_EQ(0, editor_selected_company);
}

}  // namespace
