// The coordinator's intake: every kind of file a mailer may bring, each to its folder with its
// line, and the late rule at its boundary.
#include "marketctl/league_intake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include "marketctl/league_intake_test_support.h"

namespace {

enum Place { ACCEPTED, BAD, REFUSED, LEFT, REMOVED };

// LEFT and REMOVED share the inbox: a left file must still be there, a removed one must be gone
// from it.
std::string folder_of(Place place, const char *tag) {
    switch (place) {
    case ACCEPTED:
        return std::string("activity/") + tag;
    case BAD:
        return "activity/bad";
    case REFUSED:
        return "activity/refused";
    default:
        return "inbox";
    }
}

// Days 1 to 3 are published; ALPHA's day 2 was accepted earlier.
TEST(LeagueIntake, EachFileGoesWhereItsRuleSaysWithItsLine) {
    IntakeLeague league;
    // With day 3 the latest, day 2 is still in time, day 1 is late and day 4 is not out yet.
    league.publish_days(1, 3);
    const LeagueSecretKey &alpha = league.boards[0].secret_key, &beta = league.boards[1].secret_key;
    std::vector<unsigned char> alpha2 = sealed(activity_of("ALPHA", 2), alpha);
    // Files go in only after publishing: publish runs an intake of its own, which would take them
    // first.
    put_file(("inbox/" + activity_name("ALPHA", 2)).c_str(), alpha2);
    ASSERT_EQ(0, league.intake()) << league.err;
    EXPECT_EQ("intake: accepted north_shore-alpha-s1-d2.vla: day 2 of season 1 of board ALPHA, "
              "0 entries, 1 records\n",
              league.out);

    // Both are signed with ALPHA's own key, so the signature holds and what is left to refuse is
    // the wrong league in one and the changed cash (2500 for 2000) in the other.
    ActivityFile other = activity_of("ALPHA", 3);
    strcpy(other.league, "South Shore");
    ActivityFile second = activity_of("ALPHA", 2);
    second.records[0].cash = 2500;
    // Both start as a sound BETA file for day 2. One loses its last byte; the other gets 2 at byte
    // 8, which the intake reports as its format version. That one is brought under the name of day
    // 4, yet the expected line speaks of the version, not of the name.
    std::vector<unsigned char> cut = sealed(activity_of("BETA", 2), beta), held = cut;
    cut.resize(cut.size() - 1);
    held[8] = 2;
    // The names matter as much as the bytes: capitals in a name are no fault, so
    // North_Shore-ALPHA-S1-D2.VLA is refused for its content, while d22 holding day 2 is bad
    // although the file itself is sound.
    const struct {
        std::string name;
        std::vector<unsigned char> bytes;   // empty: made below
        Place place;
        const char *line;   // after "intake: ", "" for none
    } cases[] = {
        {activity_name("ALPHA", 2), alpha2, REMOVED, ""},
        {"North_Shore-ALPHA-S1-D2.VLA", sealed(second, alpha), REFUSED,
         "refused North_Shore-ALPHA-S1-D2.VLA: a second, different file for day 2 of season 1"},
        {activity_name("ALPHA", 1), sealed(activity_of("ALPHA", 1), alpha), REFUSED,
         "refused north_shore-alpha-s1-d1.vla: late: day 3 of season 1 was published before "
         "it came"},
        {activity_name("ALPHA", 3), sealed(other, alpha), REFUSED,
         "refused north_shore-alpha-s1-d3.vla: another league's or another board's"},
        {activity_name("ALPHA", 4), sealed(activity_of("ALPHA", 4), alpha), REFUSED,
         "refused north_shore-alpha-s1-d4.vla: day 4 of season 1 is not published yet"},
        {activity_name("ALPHA", 5), sealed(activity_of("ALPHA", 3), alpha), BAD,
         "bad north_shore-alpha-s1-d5.vla: its name is not north_shore-alpha-s1-d3.vla, the "
         "name of what it holds"},
        {activity_name("BETA", 0), sealed(activity_of("BETA", 3, ACTIVITY_FILE_BASELINE), beta),
         BAD,
         "bad north_shore-beta-s1-d0.vla: its name is not north_shore-beta-s1-d3.vla, the "
         "name of what it holds"},
        {activity_name("BETA", 1), {}, BAD, "bad north_shore-beta-s1-d1.vla: a symbolic link"},
        {activity_name("BETA", 2), cut, BAD, "bad north_shore-beta-s1-d2.vla: damaged"},
        {activity_name("BETA", 3), sealed(activity_of("BETA", 3), alpha), BAD,
         "bad north_shore-beta-s1-d3.vla: not signed by board BETA's key"},
        {activity_name("BETA", 4), held, LEFT, "held north_shore-beta-s1-d4.vla: format version 2"},
        {activity_name("BETA", 5), {}, BAD, "bad north_shore-beta-s1-d5.vla: not a regular file"},
        {activity_name("BETA", 6), {}, BAD, "bad north_shore-beta-s1-d6.vla: larger than 1 GiB"},
        {activity_name("BETA", 22), sealed(activity_of("BETA", 2, ACTIVITY_FILE_BASELINE), beta),
         BAD,
         "bad north_shore-beta-s1-d22.vla: its name is not north_shore-beta-s1-d2.vla, the name "
         "of what it holds"},
        {"north_shore-beta-s1-d2.vla.part", {}, LEFT, ""},
        {"north_shore-gamma-s1-d2.vla", sealed(activity_of("BETA", 2), beta), REFUSED,
         "refused north_shore-gamma-s1-d2.vla: no board gamma in the league"},
    };
    std::vector<std::string> lines;
    for (const auto &c : cases) {
        std::string path = "inbox/" + c.name;
        // Rows without bytes are told apart by their line: "symbolic" makes a link, "regular" a
        // folder, other text a file one byte above the limit, and no text a three-byte file. The
        // link leads to a file that exists, so it can only be bad for being a link.
        if (!c.bytes.empty())
            put_file(path.c_str(), c.bytes);
        else if (c.line[0] != '\0' && strstr(c.line, "symbolic") != nullptr)
            ASSERT_EQ(0, symlink("../BETA.pub", path.c_str()));
        else if (c.line[0] != '\0' && strstr(c.line, "regular") != nullptr)
            ASSERT_EQ(0, mkdir(path.c_str(), 0755));
        else if (c.line[0] != '\0')
            ASSERT_EQ(0, truncate((put_file(path.c_str(), {}), path.c_str()),
                                  ACTIVITY_FILE_LIMIT + 1));
        else
            put_file(path.c_str(), {1, 2, 3});
        if (c.line[0] != '\0')
            lines.push_back(std::string("intake: ") + c.line + "\n");
    }
    ASSERT_EQ(0, league.intake()) << league.err;
    // The intake goes in name order and the table does not. "intake: " fills positions 0 to 7, so
    // the first space from 8 on is the one after the verdict: "intake: bad north..." is compared
    // from " north..." and the verdict has no say.
    std::sort(lines.begin(), lines.end(), [](const std::string &a, const std::string &b) {
        return a.substr(a.find(' ', 8)) < b.substr(b.find(' ', 8));
    });
    std::string expected;
    for (const std::string &line : lines)
        expected += line;
    EXPECT_EQ(expected, league.out);
    for (const auto &c : cases) {
        std::string name = c.name, elsewhere = "inbox/" + name;
        std::string in = folder_of(c.place, "ALPHA") + "/" + name;
        struct stat status;
        if (c.place == REMOVED) {
            EXPECT_NE(0, lstat(elsewhere.c_str(), &status)) << name;
            continue;
        }
        // lstat looks at the entry itself. Seen from activity/bad the link's target would be
        // activity/BETA.pub, so stat would not find it.
        EXPECT_EQ(0, lstat(in.c_str(), &status)) << name << " in " << in;
        // For LEFT both paths are the same, so asking for absence would contradict the check
        // above.
        if (c.place != LEFT) {
            EXPECT_NE(0, lstat(elsewhere.c_str(), &status)) << name << " still in the inbox";
        }
    }
    // Neither the copy nor the differing file for day 2 may have touched what was accepted first.
    EXPECT_EQ(alpha2, file_bytes(("activity/ALPHA/" + activity_name("ALPHA", 2)).c_str()));
}

// A day's file is taken while only the day after it is out, refused once the day after next
// is; a baseline (sealed before the board's first day) counts as the day before that one.
TEST(LeagueIntake, LateAtTheDayAfterNext) {
    const struct {
        // `published` is the last day out. A file of day n is late once that reaches n + 2: day 2
        // passes at 3 and not at 4. A baseline numbered n stands before day n + 1, which must be
        // out: 0 passes at 1, but 3 is refused at 3.
        int32_t day, flags, published;
        const char *line;
    } cases[] = {
        {2, 0, 3,
         "accepted north_shore-alpha-s1-d2.vla: day 2 of season 1 of board ALPHA, 0 "
         "entries, 1 records"},
        {2, 0, 4,
         "refused north_shore-alpha-s1-d2.vla: late: day 4 of season 1 was published "
         "before it came"},
        {2, 0, 2,
         "accepted north_shore-alpha-s1-d2.vla: day 2 of season 1 of board ALPHA, 0 "
         "entries, 1 records"},
        {0, ACTIVITY_FILE_BASELINE, 1,
         "accepted north_shore-alpha-s1-d0.vla: the baseline before day 1 of season 1 of board "
         "ALPHA, 0 entries, 1 records"},
        {0, ACTIVITY_FILE_BASELINE, 2,
         "refused north_shore-alpha-s1-d0.vla: late: day 2 of season 1 was published before it "
         "came"},
        {3, ACTIVITY_FILE_BASELINE, 3,
         "refused north_shore-alpha-s1-d3.vla: a baseline before day 4 of season 1, which is "
         "not published yet"},
    };
    for (const auto &c : cases) {
        // A new league for each row: three rows bring ALPHA's day 2, and one accepted earlier
        // would change the verdict on the next.
        IntakeLeague league;
        league.publish_days(1, c.published);
        put_file(("inbox/" + activity_name("ALPHA", c.day)).c_str(),
                 sealed(activity_of("ALPHA", c.day, c.flags), league.boards[0].secret_key));
        ASSERT_EQ(0, league.intake()) << league.err;
        EXPECT_EQ(std::string("intake: ") + c.line + "\n", league.out);
    }
}

}   // namespace
