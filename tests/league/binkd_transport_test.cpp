// The league's files between real binkd processes on loopback, one per node: what arrives,
// where, under which name, what waits while a binkd is down, what a wrong password gets,
// and the exec hook that runs the board's import when day files come in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/kit/paths.h"
#include "tests/league/binkd_net.h"

namespace {

using kit::BINKD_COORDINATOR;
using kit::BinkdNet;
using Names = std::vector<std::string>;

const int ALPHA = 1, BETA = 2;
const int ARRIVE_MS = 30000;   // a file's way through binkd takes about a second

std::string random_bytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t done = 0; done < n;) {
        ssize_t got = getrandom(&bytes[done], n - done, 0);
        if (got <= 0)
            return "";
        done += (size_t)got;
    }
    return bytes;
}

void put_file(const std::string &dir, const std::string &name, const std::string &bytes) {
    ASSERT_EQ(0, kit::put_box_file(dir, name, bytes)) << dir << "/" << name;
}

struct Net {
    kit::TempDir root{"vtx-binkd"};
    BinkdNet net{root.path(), {"alpha", "beta"}};
};

void expect_no_strays(BinkdNet &net, const std::string &where) {
    for (int n = 0; n < net.nodes(); n++) {
        EXPECT_EQ(Names(), kit::folder_names(net.unsecure_inbox(n))) << where << ": " << n;
        EXPECT_EQ(Names(), kit::folder_names(net.node(n).dir + "/secure")) << where << ": " << n;
    }
}

TEST(BinkdTransport, FilesArriveWholeUnderTheirOwnNamesAtTheirPeerOnly) {
    Net t;
    ASSERT_TRUE(t.net.ok());
    ASSERT_EQ(0, t.net.start_all());
    // Written before the others, so the session that takes them sees it and leaves it.
    std::string hidden = ".vtx-alpha-s1-d4.vld";
    ASSERT_EQ(0, kit::write_file(t.net.outbox(BINKD_COORDINATOR, ALPHA) + "/" + hidden, "x"));
    const struct {
        int from, to;
        const char *name;   // mailers and file systems change case: each case arrives as it is
    } rows[] = {
        {BINKD_COORDINATOR, ALPHA, "vtx-alpha-s1-d1.vld"},
        {BINKD_COORDINATOR, ALPHA, "VTX-ALPHA-S1-D2.VLD"},
        {BINKD_COORDINATOR, ALPHA, "Vtx-Alpha-S1-d3.Vld"},
        {BETA, BINKD_COORDINATOR, "vtx-beta-s1-d1.vld"},
    };
    std::vector<std::string> contents;
    for (const auto &r : rows) {
        contents.push_back(random_bytes(8100));
        put_file(t.net.outbox(r.from, r.to), r.name, contents.back());
    }
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        std::string arrived = t.net.inbox(rows[i].to, rows[i].from) + "/" + rows[i].name;
        ASSERT_TRUE(kit::wait_for_path(arrived, ARRIVE_MS)) << arrived;
        EXPECT_EQ(contents[i], kit::read_file(arrived)) << arrived;
    }
    // Sent files leave the outbox once the peer has them; the hidden one stays.
    EXPECT_TRUE(kit::wait_until(
        [&] { return kit::folder_names(t.net.outbox(BINKD_COORDINATOR, ALPHA)) == Names{hidden}; },
        ARRIVE_MS));
    EXPECT_TRUE(kit::wait_until(
        [&] { return kit::folder_names(t.net.outbox(BETA, BINKD_COORDINATOR)).empty(); },
        ARRIVE_MS));
    EXPECT_EQ((Names{"VTX-ALPHA-S1-D2.VLD", "Vtx-Alpha-S1-d3.Vld", "vtx-alpha-s1-d1.vld"}),
              kit::folder_names(t.net.inbox(ALPHA, BINKD_COORDINATOR)));
    EXPECT_EQ(Names{"vtx-beta-s1-d1.vld"}, kit::folder_names(t.net.inbox(BINKD_COORDINATOR, BETA)));
    EXPECT_EQ(Names(), kit::folder_names(t.net.inbox(BETA, BINKD_COORDINATOR)));
    EXPECT_EQ(Names(), kit::folder_names(t.net.inbox(BINKD_COORDINATOR, ALPHA)));
    expect_no_strays(t.net, "after the sends");
}

TEST(BinkdTransport, InterruptedTransferShowsNoFileUnderItsNameUntilWhole) {
    Net t;
    ASSERT_TRUE(t.net.ok());
    t.net.link(ALPHA).coordinator_flags = "-bw 1k";   // 16 KiB would take 16 s
    ASSERT_EQ(0, t.net.start_all());
    std::string name = "vtx-alpha-s1-d1.vld", bytes = random_bytes(16384);
    put_file(t.net.outbox(BINKD_COORDINATOR, ALPHA), name, bytes);
    std::string inbox = t.net.inbox(ALPHA, BINKD_COORDINATOR);
    // binkd keeps what it has of a file in the inbox under names of its own (*.dt, *.hr).
    auto part_received = [&] {
        for (const std::string &n : kit::folder_names(inbox)) {
            struct stat st;
            if (n.size() > 3 && n.compare(n.size() - 3, 3, ".dt") == 0 &&
                stat((inbox + "/" + n).c_str(), &st) == 0 && st.st_size > 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(kit::wait_until(part_received, ARRIVE_MS));
    ASSERT_EQ(0, t.net.stop(BINKD_COORDINATOR));
    Names partial = kit::folder_names(inbox);
    EXPECT_EQ(2u, partial.size());
    EXPECT_EQ(0, std::count(partial.begin(), partial.end(), name));

    t.net.link(ALPHA).coordinator_flags = "";
    ASSERT_EQ(0, t.net.start(BINKD_COORDINATOR));
    ASSERT_TRUE(kit::wait_for_path(inbox + "/" + name, ARRIVE_MS));
    EXPECT_EQ(bytes, kit::read_file(inbox + "/" + name));
    EXPECT_TRUE(kit::wait_until([&] { return kit::folder_names(inbox) == Names{name}; }, ARRIVE_MS))
        << kit::folder_names(inbox).size();
}

TEST(BinkdTransport, FilesWaitWhileABinkdIsDownAndArriveAfterwards) {
    enum Resume { START, POLL };
    const struct {
        const char *what;
        int stopped;
        Resume resume;
    } rows[] = {
        {"board stopped, started again", ALPHA, START},
        {"coordinator stopped, started again", BINKD_COORDINATOR, START},
        {"board stopped, one poll from it", ALPHA, POLL},
    };
    for (const auto &r : rows) {
        Net t;
        ASSERT_TRUE(t.net.ok()) << r.what;
        ASSERT_EQ(0, t.net.start_all()) << r.what;
        ASSERT_EQ(0, t.net.stop(r.stopped)) << r.what;
        std::string outbox = t.net.outbox(BINKD_COORDINATOR, ALPHA);
        std::string inbox = t.net.inbox(ALPHA, BINKD_COORDINATOR);
        Names names = {"vtx-alpha-s1-d1.vld", "vtx-alpha-s1-d2.vld"};
        std::vector<std::string> contents = {random_bytes(8100), random_bytes(8100)};
        for (size_t i = 0; i < names.size(); i++)
            put_file(outbox, names[i], contents[i]);
        if (r.stopped == ALPHA) {   // the coordinator tries, and the files stay where they are
            ASSERT_TRUE(
                kit::wait_for_text_in_file(t.net.log_path(BINKD_COORDINATOR),
                                           "connection to " + t.net.node(ALPHA).address + " failed",
                                           ARRIVE_MS))
                << r.what;
        }
        EXPECT_EQ(names, kit::folder_names(outbox)) << r.what;
        EXPECT_EQ(Names(), kit::folder_names(inbox)) << r.what;

        if (r.resume == START) {
            ASSERT_EQ(0, t.net.start(r.stopped)) << r.what;
            for (const std::string &n : names)
                ASSERT_TRUE(kit::wait_for_path(inbox + "/" + n, ARRIVE_MS)) << r.what << ": " << n;
        } else {
            ASSERT_EQ(0, t.net.poll(ALPHA, BINKD_COORDINATOR, 60000)) << r.what;
        }
        EXPECT_EQ(names, kit::folder_names(inbox)) << r.what;
        for (size_t i = 0; i < names.size(); i++)
            EXPECT_EQ(contents[i], kit::read_file(inbox + "/" + names[i])) << r.what;
        expect_no_strays(t.net, r.what);
    }
}

TEST(BinkdTransport, WrongPasswordGetsNothingThrough) {
    Net t;
    ASSERT_TRUE(t.net.ok());
    t.net.link(ALPHA).board_password = "not" + t.net.link(ALPHA).coordinator_password;
    ASSERT_EQ(0, t.net.start_all());
    put_file(t.net.outbox(BINKD_COORDINATOR, ALPHA), "vtx-alpha-s1-d1.vld", random_bytes(100));
    put_file(t.net.outbox(ALPHA, BINKD_COORDINATOR), "vtx-alpha-s1-d1.vld", random_bytes(100));
    // Each side refuses the other's call.
    for (int n : {BINKD_COORDINATOR, ALPHA})
        ASSERT_TRUE(kit::wait_for_text_in_file(t.net.log_path(n), "incorrect password", ARRIVE_MS))
            << n;
    EXPECT_EQ(Names{"vtx-alpha-s1-d1.vld"},
              kit::folder_names(t.net.outbox(BINKD_COORDINATOR, ALPHA)));
    EXPECT_EQ(Names{"vtx-alpha-s1-d1.vld"},
              kit::folder_names(t.net.outbox(ALPHA, BINKD_COORDINATOR)));
    EXPECT_EQ(Names(), kit::folder_names(t.net.inbox(ALPHA, BINKD_COORDINATOR)));
    EXPECT_EQ(Names(), kit::folder_names(t.net.inbox(BINKD_COORDINATOR, ALPHA)));
    expect_no_strays(t.net, "after the refused calls");
}

// The board's import as binkd's exec hook: once a session that brought a day file ends,
// binkd runs the command (through the shell, in its own folder), with the session's files in
// the inbox by then. The test league runs marketctl there; a stand-in records
// what it was given and what it found.
TEST(BinkdTransport, ExecHookRunsTheImportAfterASessionThatBroughtDayFiles) {
    Net t;
    ASSERT_TRUE(t.net.ok());
    std::string hook = t.root.file("import.sh"), record = t.root.file("import.log");
    std::string inbox = t.net.inbox(ALPHA, BINKD_COORDINATOR);
    ASSERT_EQ(0, kit::write_file(hook, "echo \"$*\" >> " + record + "\nls " + inbox + " >> " +
                                           record + "\n"));
    // No macro of the received file's name (*F) goes into the command: the name comes
    // from the peer, and the import looks at its whole inbox anyway. The mask is matched
    // without case.
    t.net.node(ALPHA).extra_lines.push_back("exec \"/bin/sh " + hook + " --dir " + t.root.path() +
                                            "/game league import\" *.vld");
    ASSERT_EQ(0, t.net.start_all());

    std::string outbox = t.net.outbox(BINKD_COORDINATOR, ALPHA);
    put_file(outbox, "notes.txt", "not a day file");
    // binkd logs the session's end, then runs the hook, then the session's process ends.
    ASSERT_TRUE(kit::wait_for_text_in_file(t.net.log_path(ALPHA), "done (from", ARRIVE_MS));
    std::string log = kit::read_file(t.net.log_path(ALPHA));
    size_t done = log.find("] done (from"), open = log.rfind('[', done);
    ASSERT_NE(std::string::npos, open);
    std::string session = log.substr(open + 1, done - open - 1);
    EXPECT_TRUE(kit::wait_until(
        [&] {
            std::string stat = kit::read_file("/proc/" + session + "/stat");
            size_t paren = stat.rfind(')');
            return paren == std::string::npos || stat.compare(paren, 3, ") Z") == 0;
        },
        ARRIVE_MS))
        << session;
    EXPECT_TRUE(kit::wait_for_path(inbox + "/notes.txt", ARRIVE_MS));
    EXPECT_EQ("", kit::read_file(record)) << "a session without a day file ran the hook";

    put_file(outbox, "VTX-ALPHA-S1-D1.VLD", random_bytes(8100));
    std::string expected = "--dir " + t.root.path() +
                           "/game league import\nVTX-ALPHA-S1-D1.VLD\nnotes.txt\n";
    EXPECT_TRUE(kit::wait_until([&] { return kit::read_file(record) == expected; }, ARRIVE_MS))
        << kit::read_file(record);
}

// 1 while a process that is not a zombie is in process group pgid (read from /proc).
bool group_alive(pid_t pgid) {
    for (const std::string &entry : kit::folder_names("/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat = kit::read_file("/proc/" + entry + "/stat");
        size_t paren = stat.rfind(')');
        char state = 0;
        int ppid = 0, group = 0;
        if (paren == std::string::npos ||
            std::sscanf(stat.c_str() + paren + 1, " %c %d %d", &state, &ppid, &group) != 3)
            continue;
        if (group == pgid && state != 'Z')
            return true;
    }
    return false;
}

// The kit's promise: whatever ends a test, its binkd processes (each node's managers and
// sessions) end with it.
TEST(BinkdKit, NoBinkdOutlivesItsTest) {
    const struct {
        const char *what;
        bool killed;   // the test process dies by SIGKILL, else it ends as a failed test does
    } rows[] = {{"test ends", false}, {"test process killed", true}};
    for (const auto &r : rows) {
        kit::TempDir root("vtx-binkd");
        std::string groups = root.file("groups");
        fflush(nullptr);
        pid_t test = fork();
        if (test == 0) {
            int rc = 1;
            {
                BinkdNet net(root.path(), {"alpha"});
                if (net.ok() && net.start_all() == 0) {
                    std::string text;
                    for (int n = 0; n < net.nodes(); n++)
                        text += std::to_string(net.node(n).process.binkd) + "\n";
                    rc = kit::write_file(groups, text) == 0 ? 0 : 1;
                    if (rc == 0 && r.killed)
                        raise(SIGKILL);
                }
            }
            _exit(rc);
        }
        ASSERT_GT(test, 0);
        int status = 0;
        ASSERT_EQ(test, waitpid(test, &status, 0));
        if (r.killed)
            EXPECT_TRUE(WIFSIGNALED(status)) << r.what;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.what;
        std::vector<pid_t> leaders;
        int pgid;
        FILE *f = std::fopen(groups.c_str(), "r");
        ASSERT_NE(nullptr, f) << r.what;
        while (std::fscanf(f, "%d", &pgid) == 1)
            leaders.push_back(pgid);
        std::fclose(f);
        ASSERT_EQ(2u, leaders.size()) << r.what;
        for (pid_t leader : leaders)
            EXPECT_TRUE(kit::wait_until([&] { return !group_alive(leader); }, ARRIVE_MS))
                << r.what << ": binkd " << leader << " lives on";
    }
}

TEST(BinkdKit, ABinkdThatWillNotStartIsReported) {
    Net t;
    ASSERT_TRUE(t.net.ok());
    t.net.node(ALPHA).extra_lines.push_back("no-such-keyword 1");
    EXPECT_EQ(-1, t.net.start(ALPHA));
    EXPECT_EQ(0, kit::binkd_running(t.net.node(ALPHA).process));
    EXPECT_NE(std::string::npos,
              kit::read_file(t.net.node(ALPHA).dir + "/console.log").find("no-such-keyword"))
        << kit::read_file(t.net.node(ALPHA).dir + "/console.log");
}

}   // namespace
