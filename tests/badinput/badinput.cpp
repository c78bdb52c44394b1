// The bad-input run: the built programs against hostile files, drop files, telnet streams,
// time-controls sources, full disks and file-size limits, each case a real run as a board
// starts it. Not a test of the suite (it is slow); run by tests/badinput/run.sh.
//
//   vtx_badinput [--shard I/N] [--full-disk DIR] [--only TEXT] [--list]
//
// Every case ends in one of: clean; HANG (still running 10 s after the caller hung up, or
// 20 s without an end); CRASH (ended by a signal); SANITIZER (a sanitizer report on
// standard error); SILENT (something could not be read or written and nothing said so:
// no line in market.err, on the screen or on standard error); LOST (a game file no longer
// whole: market.dat not one whole market, market.plr not whole records, another player's
// record changed). The hang-up to exit time is taken for every case that ends by a hang-up.
// One line per case, then a summary.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first limit runs from the hang-up to the exit. The second bounds the time spent playing
// before it.
constexpr int HANG_AFTER_HANGUP_MS = 10000;
constexpr int HANG_TOTAL_MS = 20000;

// One case can raise several of the flags. A hangup_us of -1 means that no hang-up was timed,
// which keeps the case out of the timing summary.
struct Result {
    std::string family, name;
    bool hang = false, crash = false, sanitizer = false, silent = false, lost = false;
    long hangup_us = -1;
    std::string note;
};

std::vector<Result> results;

// Looks for the words the sanitizers print in their reports. "runtime error:" is the form of a
// single undefined-behaviour message, which need not carry the sanitizer's name.
bool sanitizer_report(const std::string &err) {
    return err.find("AddressSanitizer") != std::string::npos ||
           err.find("LeakSanitizer") != std::string::npos ||
           err.find("runtime error:") != std::string::npos ||
           err.find("UndefinedBehaviorSanitizer") != std::string::npos;
}

// The sequence of mt19937 is fixed by the C++ standard, so the same seed gives the same bytes in
// each run and a finding can be repeated.
std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto &c : s)
        c = (char)(gen() & 0xff);
    return s;
}

bool contains(const std::string &text, const std::string &what) {
    return text.find(what) != std::string::npos;
}

// --- the game directory

const char *const OTHER = "OTHER PLAYER";
const char *const CALLER = "BAD INPUT";

// What a case needs to remember about its directory; lost_data compares the stored record with the
// file after the session.
struct Game {
    std::string dir;
    Market image;
    std::string other_record;   // the other player's bytes, which nothing may change
};

// Goes through a real file and back, so the bytes have exactly the layout that they have in
// market.plr.
std::string record_bytes(const Player &p) {
    kit::TempDir t("vtx-rec");
    game::write_players_file(t.file("p"), {p});
    return kit::read_file(t.file("p"));
}

// Lays out a complete game directory. The other player is written as the first record and
// lost_data looks for it at the start of the file, so this order must not change. The caller gets
// a record only when known, otherwise the game meets a new player.
void install(Game *g, const std::string &dir, const std::string &market_date, bool known) {
    g->dir = dir;
    // The third line names the bulletin file; bulletin_cases writes this file again with another
    // name there.
    kit::write_file(dir + "/market.cfg", "Kit Test BBS\nmarket.doc\nmarket.bul\nSysop\nsecret\n");
    kit::write_file(dir + "/market.new", "KIT NEW PLAYER TEXT\r\n");
    kit::write_file(dir + "/market.doc", "KIT DOCUMENTATION\r\n");
    kit::write_file(dir + "/market.ttn", "KIT TITLE SCREEN PLAIN\r\n");
    kit::write_file(dir + "/market.tti", "KIT TITLE SCREEN IBM\r\n");
    kit::write_file(dir + "/market.ttc", "KIT TITLE SCREEN COLOUR\r\n");
    // busy_cases compares the whole log with this text to find out whether anything was logged.
    kit::write_file(dir + "/market.err", "-- log --\n");
    g->image = game::built_in_market(market_date);
    game::write_market_file(dir + "/market.dat", g->image);
    std::vector<Player> players = {game::player_record(OTHER, g->image, 777)};
    if (known)
        players.push_back(game::player_record(CALLER, g->image, 1000));
    game::write_players_file(dir + "/market.plr", players);
    g->other_record = record_bytes(players[0]);
}

// What is lost, if anything: "" when market.dat is one whole market (or absent) and
// market.plr whole records with the other player's untouched.
std::string lost_data(const Game &g, bool check_other = true) {
    // lstat looks at the name itself, so links, directories and FIFOs put there by a case are not
    // measured. A file that does not exist counts as no loss.
    struct stat st;
    std::string dat = g.dir + "/market.dat";
    if (lstat(dat.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size != MARKET_FILE_SIZE)
        return "market.dat is " + std::to_string((long)st.st_size) + " bytes";
    std::string plr = g.dir + "/market.plr";
    if (lstat(plr.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // The remainder catches a record cut in the middle; a file of zero bytes passes here and
        // fails the comparison below when the other player is checked.
        if (st.st_size % PLAYER_FILE_SIZE != 0)
            return "market.plr is " + std::to_string((long)st.st_size) + " bytes";
        std::string bytes = kit::read_file(plr);
        // Compares only the length of the first record, so records added or changed behind it do
        // not matter.
        if (check_other && bytes.compare(0, g.other_record.size(), g.other_record) != 0)
            return "the other player's record changed";
    }
    DIR *d = opendir(g.dir.c_str());
    std::string left;
    while (d != nullptr) {
        struct dirent *e = readdir(d);
        if (e == nullptr)
            break;
        std::string name = e->d_name;
        // A temporary file in the directory after the session means that a save did not clean up.
        // If there are several, the last one read is reported.
        if (name.rfind("market.dat.", 0) == 0 || name == "market.tmp")
            left = name + " left behind";
    }
    if (d != nullptr)
        closedir(d);
    return left;
}

std::string log_of(const Game &g) { return kit::read_file(g.dir + "/market.err"); }

// --- a caller who plays through whatever the game asks

enum class Plan {
    SIGN_ON,      // hang up at the first screen
    TITLE,        // hang up at the first prompt after the sign-on
    MAIN,         // reach the main screen, then hang up
    TRADE,        // buy one IGM common share, then hang up at the trading menu
};

// Watches the transcript of one session. The mark is the length of the transcript when the last
// key was sent, and prompts before it count as answered.
struct Caller {
    kit::BbsSession *s;
    size_t mark = 0;
    int cash_seen = 0;

    void type(const std::string &keys) {
        // Set before the keys go out; set afterwards, it could skip a prompt that arrived in
        // between, and the player would wait for it in vain.
        mark = s->transcript().size();
        s->send(keys);
    }
    // The prompt that came last since the last key, or "".
    std::string last_prompt() {
        // These texts are compared again in play, so a prompt changed here must be changed there
        // too.
        static const char *const prompts[] = {
            "Press [ENTER] to continue...", "Please select graphics mode (0-2): ",
            "Enter desired function (1-3): ", "Current cash: ", "Select a company...",
            "Select a stock type...", "]): ", "Press [ENTER] to exit...",
            "Setup your capture, then press ENTER...",
        };
        const std::string &t = s->transcript();
        std::string best;
        size_t at = std::string::npos;
        for (const char *p : prompts) {
            // rfind gives the latest place of each prompt, and the largest place wins: "Current
            // cash: " at 500 and "Select a company..." at 620 give the latter. Anything before the
            // mark is ignored, so one prompt is not answered twice.
            size_t i = t.rfind(p);
            if (i != std::string::npos && i >= mark && (at == std::string::npos || i > at)) {
                at = i;
                best = p;
            }
        }
        return best;
    }
};

// Plays until the plan's point; true when reached (the program may have ended before).
bool play(kit::BbsSession &s, Plan plan, const std::string &doc_choice = "3\r") {
    Caller c{&s};
    // Nothing is typed before the first screen is there; a program that fails earlier makes this
    // return false.
    if (!s.wait_for_output("Remember to set your Num Lock key...", 0, 8000))
        return false;
    if (plan == Plan::SIGN_ON)
        return true;
    c.type("\r");
    // The whole dialogue shares one time limit, so a program that keeps asking without getting on
    // cannot hold the run for ever.
    Clock::time_point begun = Clock::now();
    while (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count() <
           HANG_TOTAL_MS) {
        s.settle(120, 2000);
        if (!s.running())
            return false;
        std::string p = c.last_prompt();
        // No known prompt since the last key: take in more output and look again, without typing
        // anything.
        if (p.empty()) {
            s.pump(100);
            continue;
        }
        if (plan == Plan::TITLE)
            return true;
        if (p == "Press [ENTER] to continue..." || p == "Press [ENTER] to exit..." ||
            p == "Setup your capture, then press ENTER...") {
            c.type("\r");
        } else if (p == "Please select graphics mode (0-2): ") {
            c.type("0");
        } else if (p == "Enter desired function (1-3): ") {
            // The answer decides whether the documentation is opened; the case for market.doc
            // passes "1\r" to make the game read it.
            c.type(doc_choice);
        } else if (p == "Current cash: ") {
            // This text shows on more than one screen, so the count says where the player is: the
            // first time at the main screen, the second at the trading menu before the purchase,
            // the third after it. The main plan returns at the first, the trade plan at the third.
            c.cash_seen++;
            if (plan == Plan::MAIN || c.cash_seen >= 3)
                return true;
            c.type(c.cash_seen == 1 ? "722\r" : "7\r");   // Trade Stocks, then Buy
        } else if (p == "Select a company...") {
            c.type("7\r");
        } else if (p == "Select a stock type...") {
            c.type("72\r");
        } else if (p == "]): ") {
            // The quantity: one share, which the save cases later look for in the player's record.
            c.type("1\r");
        }
    }
    return false;
}

// A board's start of the game over telnet, with a DOOR32.SYS for the caller.
kit::SessionOptions board(const Game &g, const std::string &name = "Bad Input") {
    // The common start for most cases. Callers change the copy they get, for instance its
    // transport, drop text or arguments.
    kit::SessionOptions o;
    o.program = kit::market_program();
    o.transport = kit::Transport::TELNET;
    o.command_line = kit::CommandLine::BOARD;
    o.game_dir = g.dir;
    o.caller.name = name;
    o.caller.bbs_name = "Kit Test BBS";
    return o;
}

// Ends a session by the caller's hang-up (or finds it ended) and fills the common findings.
void finish(kit::BbsSession &s, Result *r, bool break_off = false) {
    // A program that ended on its own is not hung up on, so its hang-up time stays -1 and only its
    // way of ending is judged.
    if (s.running()) {
        if (break_off)
            s.break_off();
        else
            s.hang_up();
        // A negative result means that the limit passed. The process is then killed so that the
        // next case starts without it.
        if (s.wait_for_exit(HANG_AFTER_HANGUP_MS) < 0) {
            r->hang = true;
            s.kill();
        } else {
            r->hangup_us = s.hangup_to_exit_us();
        }
    }
    // The kill above is itself a signal, so a hang must not be counted as a crash as well.
    if (s.exited_by_signal() && !r->hang)
        r->crash = true;
    // Read after the exit, because LeakSanitizer writes its report when the program ends.
    if (sanitizer_report(s.stderr_text()))
        r->sanitizer = true;
}

// Prints one verdict, the first that applies in the order hang, crash, sanitizer, silent, lost.
// The other flags are not lost: the result is stored whole and the summary counts them separately.
void record(Result r) {
    const char *verdict = r.hang ? "HANG" : r.crash ? "CRASH" : r.sanitizer ? "SANITIZER"
                        : r.silent ? "SILENT" : r.lost ? "LOST" : "ok";
    std::printf("%-9s %-10s %-52s", verdict, r.family.c_str(), r.name.c_str());
    if (r.hangup_us >= 0)
        std::printf(" hang-up->exit %6.1f ms", r.hangup_us / 1000.0);
    if (!r.note.empty())
        std::printf("  (%s)", r.note.c_str());
    std::printf("\n");
    // Flushed line by line, so the findings so far are visible if the run itself is stopped.
    std::fflush(stdout);
    results.push_back(r);
}

// --- the families of cases

struct Case {
    std::string family, name;
    std::function<void(Result *)> run;
};

// The order in which cases are added gives each its number, and the shards are cut by that number.
// It must therefore come out the same in each process that shares a run.
std::vector<Case> cases;

void add(const std::string &family, const std::string &name, std::function<void(Result *)> run) {
    cases.push_back({family, name, std::move(run)});
}

// How a file is spoiled.
enum class Spoil { GARBAGE, HALF, EMPTY, OVERSIZED, DIRECTORY, PIPE, LINK, DANGLING, DEVICE };
const struct { Spoil spoil; const char *name; } SPOILS[] = {
    {Spoil::GARBAGE, "garbage"}, {Spoil::HALF, "cut short"}, {Spoil::EMPTY, "empty"},
    {Spoil::OVERSIZED, "oversized"}, {Spoil::DIRECTORY, "a directory"}, {Spoil::PIPE, "a FIFO"},
    {Spoil::LINK, "a link to a copy"}, {Spoil::DANGLING, "a dangling link"},
    {Spoil::DEVICE, "a link to /dev/zero"},
};

// Reads the old content before the name is removed, as most of the ways to spoil a file start from
// it. A file that is absent or empty is given random bytes of its usual size, so that cutting it
// in half still leaves something.
void spoil(const std::string &path, Spoil how, size_t usual_size, unsigned seed) {
    std::string old = kit::read_file(path);
    if (old.empty())
        old = random_bytes(usual_size, seed + 7);
    // The name has to be free first, because mkdir, mkfifo, symlink and the like fail on one that
    // exists.
    unlink(path.c_str());
    switch (how) {
    case Spoil::GARBAGE: kit::write_file(path, random_bytes(old.size(), seed)); break;
    // A market.plr of two records keeps exactly one this way, while a single structure such as
    // market.dat is left incomplete.
    case Spoil::HALF: kit::write_file(path, old.substr(0, old.size() / 2)); break;
    case Spoil::EMPTY: kit::write_file(path, ""); break;
    // The old content stays whole at the front and a megabyte of junk follows it.
    case Spoil::OVERSIZED: kit::write_file(path, old + random_bytes(1 << 20, seed)); break;
    case Spoil::DIRECTORY: mkdir(path.c_str(), 0700); break;
    // Nobody writes to this FIFO, so a plain blocking open for reading would wait for ever.
    case Spoil::PIPE: mkfifo(path.c_str(), 0600); break;
    case Spoil::LINK:
        // The content is intact but sits behind a link in the same directory, whose target is
        // given as a relative name.
        kit::write_file(path.substr(0, path.rfind('/') + 1) + "copy-of-file", old);
        if (symlink("copy-of-file", path.c_str()) != 0) {}
        break;
    case Spoil::DANGLING:
        if (symlink("no-such-file", path.c_str()) != 0) {}
        break;
    case Spoil::DEVICE:
        // Reading /dev/zero never reaches an end, so a reader that waits for the end of the file
        // would not return.
        if (symlink("/dev/zero", path.c_str()) != 0) {}
        break;
    }
}

// Whether that spoiling makes the file unreadable (for the game's purposes): the game must
// then say so somewhere.
bool unreadable(Spoil how) {
    // The remaining ways leave something that can be read, or, with the dangling link, a file that
    // is simply missing.
    return how == Spoil::DIRECTORY || how == Spoil::PIPE || how == Spoil::DEVICE;
}

// One row of the table below: how to bring the game to the point where it reads the file, and
// which words count as a report that it could not.
struct GameFile {
    const char *name;
    size_t usual;          // its size when it is not there by default
    bool new_player;       // the file matters only for a new player
    const char *doc;       // the documentation menu's answer
    // what must be said when it cannot be read (any of these, in market.err or on screen)
    std::vector<std::string> said;
    bool cut_is_unreadable;   // a short file is unreadable too
};

void data_file_cases() {
    // An empty list of words means that nothing is demanded: for market.lck and market.err the
    // cases look only for hangs, crashes and lost data.
    const GameFile files[] = {
        {"market.dat", 0, false, "3\r", {"Error [41]"}, true},
        {"market.plr", 0, false, "3\r", {"Can't read player file"}, false},
        {"market.cfg", 0, false, "3\r", {"Warning [40]"}, true},
        {"market.tim", TIME_CONTROLS_FILE_SIZE, false, "3\r", {"Error [42]"}, true},
        {"market.new", 0, true, "3\r", {"Error [39]"}, false},
        {"market.doc", 0, true, "1\r", {"Error [40] - Can't locate documentation"}, false},
        {"market.ttn", 0, false, "3\r", {"Error [42] - Can't locate title screen"}, false},
        {"market.bul", 700, false, "3\r", {"bulletin file"}, false},
        {"market.lck", 0, false, "3\r", {}, false},
        {"market.err", 0, false, "3\r", {}, false},
    };
    // Counted up in a fixed order, so each pair of file and damage gets its own bytes, the same in
    // each run. The variant with a new day shares the seed of its twin.
    unsigned seed = 1;
    for (const GameFile &f : files) {
        for (const auto &sp : SPOILS) {
            if (std::string(f.name) == "market.tim" && sp.spoil == Spoil::DANGLING)
                continue;   // a missing market.tim is the usual case
            // Copies for the lambda, which runs long after this function has returned, when the
            // table it was made from is gone.
            GameFile file = f;
            Spoil how = sp.spoil;
            unsigned my_seed = seed++;
            // The second round dates the market one day back, so the session also has a daily step
            // to do. It is made only for the market, the player file and the lock file.
            for (int new_day : {0, 1}) {
                if (new_day && std::string(f.name) != "market.dat" &&
                    std::string(f.name) != "market.plr" && std::string(f.name) != "market.lck")
                    continue;
                std::string name = std::string(f.name) + " " + sp.name + (new_day ? ", new day" : "");
                add("file", name, [file, how, my_seed, new_day](Result *r) {
                    kit::TempDir dir("vtx-bad");
                    Game g;
                    // A file that matters only to a new player is tested with the caller's record
                    // left out.
                    install(&g, dir.path(), game::today_text(new_day), !file.new_player);
                    if (std::string(file.name) == "market.tim")
                        game::run_timectl(dir.path(), ":LEVEL 0 1 2 3 4 5 6 7\n");
                    // Spoiled after the directory is complete and before the program starts, so
                    // the game meets the damage from its first read.
                    spoil(dir.file(file.name), how, file.usual, my_seed);
                    kit::BbsSession s(board(g, file.new_player ? "Somebody New" : "Bad Input"));
                    if (s.start() != 0) {
                        r->note = "did not start";
                        return;
                    }
                    play(s, Plan::TRADE, file.doc);
                    finish(s, r);
                    // A directory, FIFO or device must be reported. A cut or empty file must be
                    // reported only where the table says that a short one cannot be used: half a
                    // market.dat needs "Error [41]", half a market.plr needs nothing.
                    bool must_say = unreadable(how) ||
                                    (file.cut_is_unreadable && (how == Spoil::HALF || how == Spoil::EMPTY));
                    if (must_say && !file.said.empty()) {
                        // Either place will do, the log or the caller's screen, and one of the
                        // listed texts is enough.
                        std::string all = log_of(g) + s.transcript();
                        bool told = false;
                        for (const std::string &w : file.said)
                            told = told || contains(all, w);
                        // cut short text files may still hold every line the game needs
                        if (!told && !(how == Spoil::HALF && std::string(file.name) == "market.cfg")) {
                            r->silent = true;
                            r->note = "nothing said";
                        }
                    }
                    // A spoiled market moves the other player's record in the daily step
                    // (its crashes and splits); a spoiled file is no loss of the run's.
                    std::string spoiled = file.name;
                    std::string lost = lost_data(g, spoiled != "market.dat" && spoiled != "market.plr");
                    // The damage done by the case itself is excused: a wrong size of the spoiled
                    // market.dat, or anything but a leftover file when market.plr was spoiled. A
                    // partial record in market.plr still counts when it was market.dat that was
                    // spoiled.
                    if (!lost.empty() && !(spoiled == "market.dat" && contains(lost, "market.dat is")) &&
                        !(spoiled == "market.plr" && !contains(lost, "left behind"))) {
                        r->lost = true;
                        r->note += lost;
                    }
                });
            }
        }
    }
}

// The bulletin line of market.cfg naming files of the game.
void bulletin_cases() {
    // Game files by their plain names, by a path with "./", through a hard link and a symbolic
    // link, and a name of the form market.dat.xxx, which lost_data treats as a temporary file.
    // Comparing the bare name with a list would not recognise all of them.
    const char *const targets[] = {"market.dat", "./market.plr", "market.err", "market.tim",
                                   "market.cfg", "market.lck", "market.jnl", "market.log",
                                   "hard.bul", "soft.bul", "market.dat.Ab12Cd"};
    for (const char *t : targets) {
        std::string target = t;
        add("bulletin", std::string("bulletin line names ") + t, [target](Result *r) {
            kit::TempDir dir("vtx-bad");
            Game g;
            install(&g, dir.path(), game::today_text(), true);
            // Makes a real market.tim, so there is something to overwrite when the bulletin line
            // names it.
            game::run_timectl(dir.path(), ":LEVEL 0 1 2 3 4 5 6 7\n");
            // The hard link shares the inode of market.dat, while the symbolic link on the next
            // line has one of its own and only leads to market.plr.
            if (link(dir.file("market.dat").c_str(), dir.file("hard.bul").c_str()) != 0) {}
            if (symlink("market.plr", dir.file("soft.bul").c_str()) != 0) {}
            kit::write_file(dir.file("market.cfg"), "Kit Test BBS\nmarket.doc\n" + target + "\nSysop\nsecret\n");
            std::string before_dat = kit::read_file(dir.file("market.dat"));
            // Control files have no reason to change in a session, so any difference from these
            // bytes counts as a loss.
            std::string before_tim = kit::read_file(dir.file("market.tim"));
            std::string before_cfg = kit::read_file(dir.file("market.cfg"));
            kit::BbsSession s(board(g));
            if (s.start() != 0)
                return;
            play(s, Plan::TRADE);
            finish(s, r);
            std::string log = log_of(g);
            // A hard link to market.dat names the old file once a save has put a new
            // market.dat in place: by the time the bulletin is written it is no game file.
            struct stat link_st, dat_st;
            bool still_game_file = target != "hard.bul" ||
                                   (stat(dir.file("hard.bul").c_str(), &link_st) == 0 &&
                                    stat(dir.file("market.dat").c_str(), &dat_st) == 0 &&
                                    link_st.st_ino == dat_st.st_ino);
            // A refusal has to be logged, except when the hard link no longer shares its inode
            // with the current market.dat.
            if (still_game_file && !contains(log, "is a file of the game")) {
                r->silent = true;
                r->note = "not logged";
            }
            std::string lost = lost_data(g);
            if (kit::read_file(dir.file("market.tim")) != before_tim ||
                kit::read_file(dir.file("market.cfg")) != before_cfg)
                lost += " a control file was written";
            // The text stands in the heading of the bulletin, so finding it inside a game file
            // shows that the bulletin was written there.
            if (contains(kit::read_file(dir.file("market.dat")), "T O P   1 0") ||
                contains(kit::read_file(dir.file("market.plr")), "T O P   1 0") ||
                contains(kit::read_file(dir.file("market.jnl")), "T O P   1 0") ||
                contains(kit::read_file(dir.file("market.lck")), "T O P   1 0"))
                lost += " the bulletin replaced a game file";
            if (!lost.empty()) {
                r->lost = true;
                r->note += lost;
            }
        });
    }
}

// Drop files with missing, huge and hostile lines.
void drop_file_cases() {
    // Only the handle, the name and the minutes vary, on the second, sixth and ninth line. The
    // others stay the same, so a case that uses this spoils just what it names. "%H" stands for
    // the handle of the kit's own socket.
    auto door32 = [](const std::string &name, const std::string &minutes, const std::string &handle) {
        return "2\r\n" + handle + "\r\n38400\r\nKit Test BBS\r\n1\r\n" + name + "\r\nalias\r\n10\r\n" +
               minutes + "\r\n1\r\n1\r\n";
    };
    struct DropCase { const char *name; std::string text; };
    // The name with NULs is given its length of 8, because a string made from the plain literal
    // would end after "Nul".
    const std::vector<DropCase> drops = {
        {"empty", ""},
        {"only line ends", std::string(200, '\n')},
        {"one line", "2\r\n"},
        {"1 MB name line", door32(std::string(1 << 20, 'A'), "60", "%H")},
        {"100 lines of 10 KB", [] { std::string t; for (int i = 0; i < 100; i++) t += std::string(10240, 'x') + "\r\n"; return t; }()},
        {"name of escapes and controls", door32("\x1b[2J\x07\x01Evil\x1b[31mName\x7f", "60", "%H")},
        {"name of 0xFF bytes", door32(std::string(40, '\xff'), "60", "%H")},
        {"name with NULs", door32(std::string("Nul\0Name", 8), "60", "%H")},
        {"blank name", door32("   ", "60", "%H")},
        {"negative minutes", door32("Minus Minutes", "-5", "%H")},
        {"huge minutes", door32("Huge Minutes", "99999999999999999999", "%H")},
        {"letters for minutes", door32("Letter Minutes", "abc", "%H")},
        {"zero minutes", door32("Zero Minutes", "0", "%H")},
        {"handle not ours", door32("Wrong Handle", "60", "999")},
        {"negative handle", door32("Negative Handle", "60", "-7")},
        {"letters for handle", door32("Letter Handle", "60", "abc")},
        {"binary junk", random_bytes(4096, 99)},
        {"format line junk", "\xff\xfe\x00\x01" + std::string(100, '\x1b') + "\r\n" + door32("Junk", "60", "%H")},
    };
    for (const auto &d : drops) {
        DropCase drop = d;
        add("drop", drop.name, [drop](Result *r) {
            kit::TempDir dir("vtx-bad");
            Game g;
            install(&g, dir.path(), game::today_text(), true);
            kit::SessionOptions o = board(g);
            o.drop_text = drop.text.empty() ? std::string("\n") : drop.text;
            if (drop.text.empty())
                o.drop_text = " ";
            kit::BbsSession s(o);
            if (s.start() != 0)
                return;
            // the handle line is the kit's socket unless the case names another
            play(s, Plan::SIGN_ON);
            // Noted before finish, which ends the session itself: only a program that had already
            // stopped can be said to have refused the caller.
            bool running = s.running();
            finish(s, r);
            // A refusal is a non-zero status, and it needs a word on standard error or on the
            // caller's screen.
            if (!running && s.wait_for_exit(100) != 0 && s.stderr_text().empty() &&
                s.transcript().empty()) {
                r->silent = true;
                r->note = "refused without a word";
            }
            std::string lost = lost_data(g);
            if (!lost.empty()) {
                r->lost = true;
                r->note += lost;
            }
        });
    }
    // no drop file, and odd files in its place
    const struct { const char *name; int kind; } odd[] = {
        {"no drop file", 0}, {"DOOR32.SYS a directory", 1}, {"DOOR32.SYS a FIFO", 2},
        {"DOOR32.SYS a link to /dev/zero", 3},
    };
    for (const auto &od : odd) {
        // Copied because the lambda outlives the table row.
        int kind = od.kind;
        add("drop", od.name, [kind](Result *r) {
            kit::TempDir dir("vtx-bad");
            kit::TempDir node("vtx-node");
            Game g;
            install(&g, dir.path(), game::today_text(), true);
            std::string path = node.file("DOOR32.SYS");
            if (kind == 1) mkdir(path.c_str(), 0700);
            if (kind == 2) mkfifo(path.c_str(), 0600);
            if (kind == 3 && symlink("/dev/zero", path.c_str()) != 0) {}
            kit::SessionOptions o = board(g);
            // The kit writes no drop file here and the arguments are given by hand, so the program
            // meets exactly the odd thing at this path. Kind 0 passes the folder, with a slash, in
            // which there is none.
            o.command_line = kit::CommandLine::CUSTOM;
            o.args = {"1", kind == 0 ? node.path() + "/" : path};
            o.drop.kind = kit::DropFileKind::NONE;
            kit::BbsSession s(o);
            if (s.start() != 0)
                return;
            // There is no caller to play, so the case just waits for the program to end by itself.
            int status = s.wait_for_exit(HANG_TOTAL_MS);
            if (status < 0) {
                finish(s, r);
                return;
            }
            finish(s, r);
            if (status != 0 && s.stderr_text().empty() && s.stdout_text().empty()) {
                r->silent = true;
                r->note = "refused without a word";
            }
        });
    }
}

// Telnet streams at the main screen, then the hang-up.
void stream_cases() {
    // All 256 byte values once, in order, including NUL, ESC and the telnet IAC byte 0xFF.
    std::string every;
    for (int i = 0; i < 256; i++)
        every += (char)i;
    std::string iac_will, iac_do, iac_pairs;
    // Three bytes a round make 90 KB in each string. The first offers the same option each time,
    // while the second asks for the options 0 to 255 in turn, over and over.
    for (int i = 0; i < 30000; i++) {
        iac_will += "\xff\xfb\x01";
        iac_do += "\xff\xfd";
        iac_do += (char)(i & 0xff);
    }
    iac_pairs = std::string(100000, '\xff');
    // Opens a subnegotiation and never sends the IAC SE that would end it, so a parser that stores
    // the content has to cope with 64 KB of it.
    std::string open_sub = "\xff\xfa\x1f" + std::string(65536, 'n');   // never closed
    std::string escapes;
    for (int i = 0; i < 30000; i++)
        escapes += "\x1b[";
    std::string crnul;
    // The explicit length of 4 keeps the NUL and what follows it; the bare literal would end after
    // the first CR.
    for (int i = 0; i < 20000; i++)
        crnul += std::string("\r\0\r\n", 4);
    // Raw rows go out byte for byte, so a 0xFF in them acts as a telnet command. The escaped row
    // is sent as ordinary typing and reaches the game as data.
    const struct { const char *name; std::string bytes; bool raw; } streams[] = {
        {"every byte value, raw, 4 times", every + every + every + every, true},
        {"every byte value, escaped", every + every, false},
        {"IAC WILL storm, 90 KB", iac_will, true},
        {"IAC DO every option, 90 KB", iac_do, true},
        {"100 KB of IAC", iac_pairs, true},
        {"subnegotiation never closed, 64 KB", open_sub, true},
        {"IAC at the very end", "abc\xff", true},
        {"ESC [ flood, 60 KB", escapes, true},
        {"lone ESC at the end", "\x1b", true},
        {"CR NUL CR LF storm", crnul, true},
        {"1 MB paste", std::string(1 << 20, 'x'), true},
        {"1 MB paste of Enter", std::string(1 << 20, '\r'), true},
        {"20,000 random bytes, seed 1", random_bytes(20000, 1), true},
        {"20,000 random bytes, seed 2", random_bytes(20000, 2), true},
        {"20,000 random bytes, seed 3", random_bytes(20000, 3), true},
        {"20,000 random bytes, seed 4", random_bytes(20000, 4), true},
        {"20,000 random bytes, seed 5", random_bytes(20000, 5), true},
    };
    for (const auto &st : streams) {
        // Each stream is tried with three endings, since the bytes may be unread, half worked
        // through or cut off by a reset when the line goes.
        for (int how = 0; how < 3; how++) {   // close at once, close after a moment, reset
            std::string bytes = st.bytes;
            bool raw = st.raw;
            std::string name = std::string(st.name) +
                               (how == 0 ? ", hang-up at once" : how == 1 ? ", hang-up after 0.5 s" : ", connection reset");
            add("telnet", name, [bytes, raw, how](Result *r) {
                kit::TempDir dir("vtx-bad");
                Game g;
                install(&g, dir.path(), game::today_text(), true);
                kit::BbsSession s(board(g));
                if (s.start() != 0)
                    return;
                // A failure to get there is only noted; the stream is sent all the same and the
                // usual findings still count.
                if (!play(s, Plan::MAIN))
                    r->note = "main screen not reached";
                if (raw)
                    s.send_raw(bytes);
                else
                    s.send(bytes);
                // Gives the program half a second with the bytes before the line drops; with the
                // other endings the hang-up follows the sending directly.
                if (how == 1)
                    s.pause(500);
                finish(s, r, how == 2);
                std::string lost = lost_data(g);
                if (!lost.empty()) {
                    r->lost = true;
                    r->note += lost;
                }
            });
        }
    }
    // the same over a pty and pipes: a board's stdio door
    for (auto transport : {kit::Transport::PTY, kit::Transport::PIPES}) {
        // Fixed seeds, so both transports are given the same two streams.
        for (unsigned seed : {11u, 12u}) {
            std::string name = std::string(transport == kit::Transport::PTY ? "pty" : "pipes") +
                               ", 20,000 random bytes, seed " + std::to_string(seed);
            add("stdio", name, [transport, seed](Result *r) {
                kit::TempDir dir("vtx-bad");
                Game g;
                install(&g, dir.path(), game::today_text(), true);
                kit::SessionOptions o = board(g);
                o.transport = transport;
                kit::BbsSession s(o);
                if (s.start() != 0)
                    return;
                if (!play(s, Plan::MAIN))
                    r->note = "main screen not reached";
                s.send_raw(random_bytes(20000, seed));
                finish(s, r);
            });
        }
    }
}

// Saves under a file-size limit, and on a full disk when a small file system is given.
void save_cases(const std::string &full_disk) {
    // The limits run from nothing at all to several pages, so that a save is stopped at different
    // points of its writing.
    const long limits[] = {0, 100, 556, 800, 1200, 4096, 7958, 8192, 16384};
    // The three flows save different things: a changed record, an added record, and a trade after
    // the daily step of a market dated one day back.
    const struct { const char *name; bool known; int days_back; } flows[] = {
        {"known player", true, 0}, {"new player", false, 0}, {"new day", true, 1},
    };
    for (const auto &f : flows) {
        for (long limit : limits) {
            bool known = f.known;
            int days_back = f.days_back;
            std::string name = std::string(f.name) + ", file-size limit " + std::to_string(limit);
            add("limit", name, [known, days_back, limit](Result *r) {
                kit::TempDir dir("vtx-bad");
                Game g;
                install(&g, dir.path(), game::today_text(days_back), known);
                kit::BbsSession s(board(g, known ? "Bad Input" : "Somebody New"));
                if (s.start() != 0)
                    return;
                struct rlimit l = {(rlim_t)limit, (rlim_t)limit};
                // Set on the running program and not on this process, so the files laid out by
                // install are complete and only the game's own writes are limited. A write past
                // the limit raises SIGXFSZ, which ends a program that does not handle or ignore it
                // and would show up as a crash.
                prlimit(s.pid(), RLIMIT_FSIZE, &l, nullptr);
                std::string err_before = log_of(g);
                play(s, Plan::TRADE);
                finish(s, r);
                std::string lost = lost_data(g);
                if (!lost.empty()) {
                    r->lost = true;
                    r->note += lost;
                }
                // a save that did not happen must be in the log, if the log can still grow
                std::vector<Player> players = game::read_players_file(g.dir + "/market.plr");
                Player me = game::find_player(players, known ? "BAD INPUT" : "SOMEBODY NEW");
                // Either count is taken as the sign that the share bought in this session reached
                // the file.
                bool saved = me.holdings[0].held[COMMON] == 1 || me.holdings[0].held[COMMON] == 11;
                std::string log = log_of(g);
                // A log line needs room under the same limit. With the 10 bytes from install and
                // 200 to spare, a limit of 100 leaves no room and one of 556 does.
                bool log_can_grow = (long)err_before.size() + 200 < limit;
                // An unsaved trade is a finding only if the log could have taken a line and did
                // not; otherwise the next check merely adds a note.
                if (!saved && log_can_grow && log == err_before) {
                    r->silent = true;
                    r->note += " the trade was not saved and nothing was logged";
                }
                if (!saved && !log_can_grow)
                    r->note += " not saved; market.err itself is past the limit";
            });
        }
    }
    // Without a directory for the full disk no such case is added. This changes the number of
    // cases, so all the shards of one run need the same option.
    if (full_disk.empty())
        return;
    const long frees[] = {0, 4096, 8192, 12288, 16384, 24576};
    for (const auto &f : flows) {
        for (long free_bytes : frees) {
            bool known = f.known;
            int days_back = f.days_back;
            std::string name = std::string(f.name) + ", full disk, " + std::to_string(free_bytes) + " bytes free";
            add("disk", name, [known, days_back, free_bytes, full_disk](Result *r) {
                // A fixed name on the small file system, which these cases use one after another;
                // two runs with the same directory would disturb each other. Leftovers of an
                // earlier run are removed first.
                std::string dir = full_disk + "/game";
                kit::remove_tree(dir);
                mkdir(dir.c_str(), 0700);
                Game g;
                // Installed while there is still room. The filler comes afterwards, so the files
                // of the game are whole at the start.
                install(&g, dir, game::today_text(days_back), known);
                // fill the file system, then give back what the case leaves free
                std::string filler = full_disk + "/filler";
                int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                std::string block(65536, 'f');
                // Large blocks fill most of the space quickly, and blocks of 512 bytes then use up
                // what is too small for a large one.
                while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {}
                while (fd >= 0 && write(fd, block.data(), 512) > 0) {}
                if (fd >= 0) {
                    off_t size = lseek(fd, 0, SEEK_END);
                    // Shortening the filler gives back the wanted space: 1000000 bytes with 8192
                    // to be free are cut to 991808. A filler smaller than that is cut to nothing.
                    if (ftruncate(fd, size > free_bytes ? size - free_bytes : 0) != 0) {}
                    close(fd);
                }
                kit::BbsSession s(board(g, known ? "Bad Input" : "Somebody New"));
                if (s.start() != 0) {
                    unlink(filler.c_str());
                    return;
                }
                std::string err_before = log_of(g);
                play(s, Plan::TRADE);
                finish(s, r);
                std::string lost = lost_data(g);
                if (!lost.empty()) {
                    r->lost = true;
                    r->note += lost;
                }
                std::vector<Player> players = game::read_players_file(g.dir + "/market.plr");
                Player me = game::find_player(players, known ? "BAD INPUT" : "SOMEBODY NEW");
                bool saved = me.holdings[0].held[COMMON] == 1 || me.holdings[0].held[COMMON] == 11;
                if (!saved && log_of(g) == err_before) {
                    r->silent = true;
                    r->note += " the trade was not saved and nothing was logged";
                }
                // The space must be given back, or the next case could not lay out its files.
                unlink(filler.c_str());
                kit::remove_tree(dir);
            });
        }
    }
}

// Many lines dropped at the same moment: every session ends and saves at once.
void busy_cases() {
    for (int callers : {8, 24}) {
        add("busy", std::to_string(callers) + " callers hang up at once", [callers](Result *r) {
            kit::TempDir dir("vtx-bad");
            Game g;
            install(&g, dir.path(), game::today_text(), true);
            std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
            // The new records go behind those of install, so the other player stays first in the
            // file, where lost_data expects the record.
            for (int i = 0; i < callers; i++) {
                char name[32];
                std::snprintf(name, sizeof name, "BUSY %02d", i);
                players.push_back(game::player_record(name, g.image, 1000));
            }
            game::write_players_file(dir.file("market.plr"), players);
            std::vector<std::unique_ptr<kit::BbsSession>> lines;
            for (int i = 0; i < callers; i++) {
                char name[32];
                // The same name as in the record but in mixed case, so the game has to find the
                // player without regard to case.
                std::snprintf(name, sizeof name, "Busy %02d", i);
                kit::SessionOptions o = board(g, name);
                o.caller.node = i + 1;
                lines.push_back(std::make_unique<kit::BbsSession>(o));
                // Each line is played to the trading menu before the next one starts, and the
                // earlier ones stay open there. Thus all have a trade to save when the lines drop.
                if (lines.back()->start() != 0 || !play(*lines.back(), Plan::TRADE)) {
                    r->note = "line " + std::to_string(i) + " did not reach the trading menu";
                    return;
                }
            }
            // All are hung up before any is waited for; waiting in this loop would let the
            // sessions save one after another and avoid the crush.
            for (auto &line : lines)
                line->hang_up();
            Clock::time_point begun = Clock::now();
            for (;;) {
                bool any = false;
                // running() stands first so that it is called for each line in every round; the
                // other way round the first live line would keep the rest from being asked.
                for (auto &line : lines)
                    any = line->running() || any;
                if (!any)
                    break;
                if (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count() >
                    HANG_AFTER_HANGUP_MS) {
                    r->hang = true;
                    break;
                }
                usleep(500);
            }
            for (auto &line : lines) {
                // Reached with a live process only after the time limit, and then its end by a
                // signal is not counted as a crash.
                if (line->running())
                    line->kill();
                if (line->exited_by_signal() && !r->hang)
                    r->crash = true;
                if (sanitizer_report(line->stderr_text()))
                    r->sanitizer = true;
                // Keeps the longest time among the lines, as the case has a single figure to
                // report.
                r->hangup_us = std::max(r->hangup_us, line->hangup_to_exit_us());
            }
            std::vector<Player> after = game::read_players_file(dir.file("market.plr"));
            int saved = 0;
            // The comparison gives 0 or 1 for each record, so the sum is the number of callers
            // whose one share was saved.
            for (const Player &p : after)
                saved += game::name_of(p).rfind("BUSY ", 0) == 0 && p.holdings[0].held[COMMON] == 1;
            // Missing trades are a finding only if the log still holds nothing but the line
            // written by install.
            if (saved != callers && log_of(g) == "-- log --\n") {
                r->silent = true;
                r->note = std::to_string(callers - saved) + " trades not saved, nothing logged";
            }
            r->note += " slowest line";
            std::string lost = lost_data(g);
            if (!lost.empty()) {
                r->lost = true;
                r->note += " " + lost;
            }
        });
    }
}

// timectl: odd sources and destinations.
struct TimectlRun {
    int status = -1;     // exit status; -1 hang (killed), -2 signal
    std::string out, err;
};

// Runs timectl in the given directory and collects both outputs, for at most about 5 seconds. A
// limit of 0 or more caps the size of the files it writes; the default of -1 sets none.
TimectlRun run_timectl(const std::string &dir, const std::vector<std::string> &args, long limit = -1) {
    TimectlRun r;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]); close(out[1]); close(err[0]); close(err[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (limit >= 0) {
            struct rlimit l = {(rlim_t)limit, (rlim_t)limit};
            // Set in the child before execv, which keeps resource limits, so the parent is not
            // affected. The limit applies to files and not to the pipes that carry the messages.
            setrlimit(RLIMIT_FSIZE, &l);
        }
        std::string program = kit::timectl_program();
        // argv points into program and args, which stay in place until execv replaces the process.
        std::vector<char *> argv = {const_cast<char *>(program.c_str())};
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; 126 and 127 tell a failed chdir and a failed start from
        // the program's own status.
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    // Non-blocking, so one loop can empty both pipes and watch the clock. If a pipe were left to
    // fill up, the program would block on writing and look like a hang.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    Clock::time_point begun = Clock::now();
    int status = 0;
    bool done = false;
    char buf[4096];
    while (!done) {
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, (size_t)n);
        while ((n = read(err[0], buf, sizeof buf)) > 0) r.err.append(buf, (size_t)n);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            done = true;
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        } else if (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count() > 5000) {
            // The status keeps its initial -1 here, which the callers read as a hang; the waitpid
            // only reaps the process.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            done = true;
        } else {
            usleep(2000);
        }
    }
    // The program may have written between the last read and its end, so both pipes are emptied
    // once more.
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, (size_t)n);
    while ((n = read(err[0], buf, sizeof buf)) > 0) r.err.append(buf, (size_t)n);
    close(out[0]);
    close(err[0]);
    return r;
}

void timectl_cases() {
    std::string many_lines, many_tokens = ":LEVEL", many_times;
    for (int i = 0; i < 100000; i++) many_lines += "\n";
    for (int i = 0; i < 1000; i++) many_tokens += " 1";
    for (int i = 0; i < 100; i++) many_times += ":TIME 0000 1 1 1 1 1 1 1 1\n";
    // The source with NUL bytes is given its length of 24, as a plain literal would end after
    // ":LEVEL 1 2".
    const struct { const char *name; std::string text; } sources[] = {
        {"empty", ""},
        {"binary junk", random_bytes(4096, 5)},
        {"a 1 MB line", std::string(1 << 20, 'z')},
        {"a 1 MB token after a keyword", ":LEVEL " + std::string(1 << 20, '9') + "\n"},
        {"100,000 blank lines", many_lines},
        {"1,000 values on a line", many_tokens + "\n"},
        {"100 :TIME lines", many_times},
        {"huge and negative numbers", ":LEVEL 99999999999999999999 -99999999999 1 2 3 4 5 6\n"},
        {"NUL bytes", std::string(":LEVEL 1 2\0 3 4 5 6 7 8\n", 24)},
        {"CR line ends only", ":LEVEL 1 2 3 4 5 6 7 8\r:DAYT 1 2 3 4 5 6 7 8\r"},
        {"a valid source", ":LEVEL 0 1 2 3 4 5 6 7\n"},
    };
    for (const auto &src : sources) {
        std::string text = src.text;
        add("timectl", std::string("source ") + src.name, [text](Result *r) {
            kit::TempDir dir("vtx-bad");
            kit::write_file(dir.file("in.src"), text);
            TimectlRun t = run_timectl(dir.path(), {"in.src", "market.tim"});
            if (t.status == -1) r->hang = true;
            if (t.status == -2) r->crash = true;
            if (sanitizer_report(t.err)) r->sanitizer = true;
            std::string tim = kit::read_file(dir.file("market.tim"));
            // Status 0 promises a complete market.tim, so any other size is a failure that nobody
            // was told about.
            if (t.status == 0 && tim.size() != (size_t)TIME_CONTROLS_FILE_SIZE) {
                r->silent = true;
                r->note = "success without a whole market.tim";
            }
            // The message is looked for on standard output, not on standard error.
            if (t.status == 1 && !contains(t.out, "Fatal error - ")) {
                r->silent = true;
                r->note = "failed without its message";
            }
            r->note += " status " + std::to_string(t.status);
        });
    }
    // odd sources and destinations
    const struct { const char *name; int kind; } odd[] = {
        {"source is a directory", 0}, {"source is a FIFO with a writer", 1}, {"source missing", 2},
        {"destination is the source", 3}, {"destination a hard link to the source", 4},
        {"destination a symbolic link to the source", 5}, {"destination a directory", 6},
        {"destination in a missing directory", 7}, {"file-size limit 100", 8},
        {"file-size limit 0", 9}, {"destination a link to /dev/full", 10},
    };
    for (const auto &o : odd) {
        int kind = o.kind;
        add("timectl", o.name, [kind](Result *r) {
            kit::TempDir dir("vtx-bad");
            // Kept in memory to prove at the end that in.src still holds the same bytes, whatever
            // the destination was.
            const std::string source = ":LEVEL 0 1 2 3 4 5 6 7\n";
            kit::write_file(dir.file("in.src"), source);
            std::string src = "in.src", dst = "market.tim";
            long limit = -1;
            pid_t writer = -1;
            switch (kind) {
            case 0: mkdir(dir.file("d.src").c_str(), 0700); src = "d.src"; break;
            case 1:
                mkfifo(dir.file("f.src").c_str(), 0600);
                src = "f.src";
                // Opening a FIFO for writing waits for a reader, so this needs a process of its
                // own. If timectl refuses the source without opening it, the writer stays blocked
                // and is killed after the run.
                writer = fork();
                if (writer == 0) {
                    int fd = open((dir.path() + "/f.src").c_str(), O_WRONLY);
                    if (fd >= 0 && write(fd, source.data(), source.size()) < 0) {}
                    _exit(0);
                }
                break;
            case 2: src = "none.src"; break;
            case 3: dst = "in.src"; break;
            // The destination has another name but is the same file, so opening it for writing
            // would empty the source; the symbolic link in the next case leads there too.
            case 4: if (link(dir.file("in.src").c_str(), dir.file("hard.src").c_str()) != 0) {} dst = "hard.src"; break;
            case 5: if (symlink("in.src", dir.file("soft.src").c_str()) != 0) {} dst = "soft.src"; break;
            case 6: mkdir(dir.file("market.tim").c_str(), 0700); break;
            case 7: dst = "no/such/market.tim"; break;
            case 8: limit = 100; break;
            case 9: limit = 0; break;
            case 10: if (symlink("/dev/full", dir.file("market.tim").c_str()) != 0) {} break;
            }
            TimectlRun t = run_timectl(dir.path(), {src, dst}, limit);
            if (writer > 0) { kill(writer, SIGKILL); waitpid(writer, nullptr, 0); }
            if (t.status == -1) r->hang = true;
            if (t.status == -2) r->crash = true;
            if (sanitizer_report(t.err)) r->sanitizer = true;
            if (t.status != 0 && !contains(t.out, "Fatal error - ")) {
                r->silent = true;
                r->note = "failed without its message";
            }
            // From kind 3 on, the destination cannot or must not be written, so success is a false
            // claim. For the odd sources below that, either outcome is accepted as long as a
            // failure has its message.
            if (t.status == 0 && kind >= 3) {
                r->silent = true;
                r->note = "claimed success";
            }
            // Checked in all the cases and meant above all for those where source and destination
            // are one file.
            if (kit::read_file(dir.file("in.src")) != source) {
                r->lost = true;
                r->note += " the source was destroyed";
            }
            r->note += " status " + std::to_string(t.status);
        });
    }
}

}  // namespace


int main(int argc, char **argv) {
    int shard = 0, shards = 1;
    bool list = false;
    std::string full_disk, only;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--shard" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d/%d", &shard, &shards) != 2 || shards < 1) return 2;
        } else if (a == "--full-disk" && i + 1 < argc) {
            full_disk = argv[++i];
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--list") {
            list = true;
        } else {
            std::fprintf(stderr, "usage: %s [--shard I/N] [--full-disk DIR] [--only TEXT] [--list]\n", argv[0]);
            return 2;
        }
    }
    // A program under test may be gone while the run still writes to it; with the signal ignored
    // the write fails and the run goes on.
    signal(SIGPIPE, SIG_IGN);
    // First all cases are only collected; none runs before the loop below. The order of these
    // calls fixes the case numbers.
    data_file_cases();
    bulletin_cases();
    drop_file_cases();
    stream_cases();
    save_cases(full_disk);
    busy_cases();
    timectl_cases();
    for (size_t i = 0; i < cases.size(); i++) {
        if ((int)(i % (size_t)shards) != shard)
            continue;
        // The text is looked for in family and name joined by a blank, so "file market.dat" picks
        // one file. The shard is cut before this filter, so a shard may be left with few cases or
        // none.
        if (!only.empty() && (cases[i].family + " " + cases[i].name).find(only) == std::string::npos)
            continue;
        // The list obeys the shard and the filter, so it shows what the same options would run.
        if (list) {
            std::printf("%-10s %s\n", cases[i].family.c_str(), cases[i].name.c_str());
            continue;
        }
        Result r;
        r.family = cases[i].family;
        r.name = cases[i].name;
        cases[i].run(&r);
        record(r);
    }
    if (list)
        return 0;
    int hangs = 0, crashes = 0, sanitizer = 0, silent = 0, lost = 0, timed = 0;
    long worst = -1;
    std::string worst_name;
    for (const Result &r : results) {
        hangs += r.hang;
        crashes += r.crash;
        sanitizer += r.sanitizer;
        // A program that hung had no chance to report anything, so its silence is not counted a
        // second time.
        silent += r.silent && !r.hang;
        lost += r.lost;
        // Only cases that ended by a hang-up carry a time; the worst of them is printed with its
        // name.
        if (r.hangup_us >= 0) {
            timed++;
            if (r.hangup_us > worst) {
                worst = r.hangup_us;
                worst_name = r.family + " " + r.name;
            }
        }
    }
    std::printf("SUMMARY cases %zu hangs %d crashes %d sanitizer %d silent %d lost %d "
                "hang-ups %d worst-hang-up-to-exit-us %ld (%s)\n",
                results.size(), hangs, crashes, sanitizer, silent, lost, timed, worst,
                worst_name.c_str());
    // Any finding gives status 1, so a script can judge the run without reading the lines; wrong
    // usage gives 2.
    return (hangs || crashes || sanitizer || silent || lost) ? 1 : 0;
}
