/*
 * Builds a small mail network on loopback, one coordinator linked to each board, and runs a binkd
 * process per node. The constructor makes the names, passwords, folders and ports; config_text
 * turns these into a node's config, which start and poll write out afresh before launching binkd.
 * Node 0 is the coordinator and board b sits at nodes_[b] and links_[b - 1], an order the methods
 * rely on. Ports are shared knowledge, since each config names its peers' ports, so a new draw
 * means restarting the whole net. The free functions at the end place files in boxes and wait for
 * results.
 */
#include "tests/league/binkd_net.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <set>

#include "tests/kit/paths.h"

namespace kit {

namespace {

const char FTN_DOMAIN[] = "league";
const int BINKP_PORT = 24554;   // where an installed binkd service listens: never ours

// Two hex digits per byte, so 8 bytes give 16 characters. More than 32 bytes or a failed getrandom
// gives an empty string, which the constructor takes as a failure.
std::string random_hex(int bytes) {
    unsigned char raw[32];
    if (bytes > (int)sizeof raw || getrandom(raw, (size_t)bytes, 0) != bytes)
        return "";
    std::string hex;
    char two[3];
    for (int i = 0; i < bytes; i++) {
        std::snprintf(two, sizeof two, "%02x", raw[i]);
        hex += two;
    }
    return hex;
}

// 1 when nothing holds port on 127.0.0.1 at this instant.
int port_free(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding is enough to test the port, with no listen needed. The socket is closed again at
    // once, so another process can still take the port before binkd does; start_all retries for
    // that case.
    int free = bind(fd, (sockaddr *)&addr, sizeof addr) == 0 ? 1 : 0;
    close(fd);
    return free;
}

// The lowest port the kernel hands out for outgoing connections (32768 unless set), so the
// net's ports lie below it, where no connection of the machine's takes them meanwhile.
int ephemeral_low() {
    int low = 32768, high = 60999;
    FILE *f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r");
    if (f != nullptr) {
        if (std::fscanf(f, "%d %d", &low, &high) != 2)
            low = 32768;
        std::fclose(f);
    }
    // pick_ports draws from 10000 up to this value, so a limit above 12000 leaves it more than
    // 2000 ports. A lower setting falls back to 32768.
    return low > 12000 ? low : 32768;
}

int make_dir(const std::string &path) {
    // A folder that is already there counts as made. mkdir creates one level, so parents have to
    // come first.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST ? 0 : -1;
}

}   // namespace

BinkdNet::BinkdNet(const std::string &root, const std::vector<std::string> &boards) : root_(root) {
    // These characters would split or cut off a config line, where paths stand unquoted between
    // blanks.
    bool sound = !root.empty() && root.find_first_of(" \t\"#") == std::string::npos;
    std::vector<std::string> names = {"coord"};
    names.insert(names.end(), boards.begin(), boards.end());
    for (size_t n = 0; n < names.size(); n++) {
        BinkdNode node;
        node.name = names[n];
        node.dir = root + "/" + names[n];
        // Numbers start at 1 while indexes start at 0: the coordinator is 1:100/1@league and the
        // first board 1:100/2@league.
        node.address = "1:100/" + std::to_string(n + 1) + "@" + FTN_DOMAIN;
        for (char c : names[n])
            if (!isalnum((unsigned char)c))
                sound = false;
        nodes_.push_back(node);
    }
    for (size_t b = 1; b < names.size(); b++) {
        BinkdLink link;
        link.board = (int)b;
        link.coordinator_password = random_hex(8);
        // Both ends start with the same password but hold separate copies, so a test can change
        // one side and make the link's check fail.
        link.board_password = link.coordinator_password;
        if (link.coordinator_password.empty())
            sound = false;
        links_.push_back(link);
    }
    for (int n = 0; sound && n < nodes(); n++) {
        const std::string &dir = nodes_[n].dir;
        // The empty name comes first because it makes the node's own folder, which the others lie
        // in. The root has to exist already.
        for (const char *sub : {"", "/outbound", "/secure", "/unsecure", "/out", "/in"})
            if (make_dir(dir + sub) != 0)
                sound = false;
    }
    // Needs the coordinator's out and in folders from the loop above. No single inbox can be set
    // yet, so inbox() gives the per-board path here; a folder passed to set_coordinator_inbox
    // later is not created by this class.
    for (int b = 1; sound && b < nodes(); b++)
        if (make_dir(outbox(BINKD_COORDINATOR, b)) != 0 ||
            make_dir(inbox(BINKD_COORDINATOR, b)) != 0)
            sound = false;
    ok_ = sound && pick_ports() == 0;
}

BinkdNet::~BinkdNet() {
    // binkd_stop returns at once for a node with no keeper, so nodes that were not started need no
    // check.
    for (BinkdNode &node : nodes_)
        binkd_stop(&node.process);
}

// Draws a new port for every node, so it must run while none of them is up. It gives up with -1
// when random bytes fail or 200 tries find no port for a node.
int BinkdNet::pick_ports() {
    int low = 10000, high = ephemeral_low();
    std::set<int> taken;
    for (BinkdNode &node : nodes_) {
        node.port = 0;
        for (int tries = 0; tries < 200 && node.port == 0; tries++) {
            unsigned char raw[2];
            if (getrandom(raw, sizeof raw, 0) != (ssize_t)sizeof raw)
                return -1;
            // With high at 32768 the span is 22768: bytes 0x12 0x34 make 4660 and port 14660,
            // while 0xFF 0xFF make 65535, remainder 19999, and port 29999.
            int port = low + (raw[0] << 8 | raw[1]) % (high - low);
            // port_free holds nothing, so without `taken` two nodes could draw the same port.
            if (port != BINKP_PORT && taken.count(port) == 0 && port_free(port))
                node.port = port;
        }
        if (node.port == 0)
            return -1;
        taken.insert(node.port);
    }
    return 0;
}

// A board has a single peer, so `peer` matters only for the coordinator.
std::string BinkdNet::outbox(int node, int peer) const {
    if (node == BINKD_COORDINATOR)
        return nodes_[node].dir + "/out/" + nodes_[peer].name;
    return nodes_[node].dir + "/out";
}

std::string BinkdNet::inbox(int node, int peer) const {
    if (node == BINKD_COORDINATOR && !coordinator_inbox_.empty())
        return coordinator_inbox_;
    if (node == BINKD_COORDINATOR)
        return nodes_[node].dir + "/in/" + nodes_[peer].name;
    return nodes_[node].dir + "/in";
}

std::string BinkdNet::config_text(int n) const {
    const BinkdNode &node = nodes_[n];
    std::string text = "# binkd of " + node.name + " in a league's test net on loopback\n";
    text += std::string("domain ") + FTN_DOMAIN + " " + node.dir + "/outbound 1\n";
    text += "address " + node.address + "\n";
    text += "sysname \"" + node.name + "\"\n";
    text += "sysop \"league test\"\nlocation \"loopback\"\nnodeinfo 115200,TCP,BINKP\n";
    text += "log " + node.dir + "/binkd.log\nloglevel 4\n";
    text += "listen 127.0.0.1:" + std::to_string(node.port) + "\n";
    text += "inbound " + node.dir + "/secure\n";
    text += "inbound-nonsecure " + node.dir + "/unsecure\n";
    // Look at the boxes every second, call at once, and take a busy flag that a killed
    // binkd left behind as stale after a minute (else it blocks the link for good).
    text += "rescan-delay 1\ncall-delay 1\nkill-old-bsy 1m\n";
    text += "send-if-pwd\n";
    // The coordinator gets one node line per board; a board skips the links of other boards and
    // gets a single line back to the coordinator.
    for (const BinkdLink &link : links_) {
        int peer;
        std::string password, flags;
        if (n == BINKD_COORDINATOR) {
            peer = link.board;
            password = link.coordinator_password;
            flags = link.coordinator_flags;
        } else if (n == link.board) {
            peer = BINKD_COORDINATOR;
            password = link.board_password;
        } else {
            continue;
        }
        text += "node " + nodes_[peer].address + " -md " + (flags.empty() ? "" : flags + " ") +
                "127.0.0.1:" + std::to_string(nodes_[peer].port) + " " + password + " i " +
                outbox(n, peer) + " " + inbox(n, peer) + "\n";
    }
    // Added last, after the generated settings and node lines.
    for (const std::string &line : node.extra_lines)
        text += line + "\n";
    return text;
}

int BinkdNet::start(int n) {
    BinkdNode &node = nodes_[n];
    // A running node is refused, as starting again would overwrite the record needed to stop it.
    if (!ok_ || binkd_running(node.process))
        return -1;
    std::string config = node.dir + "/binkd.cfg";
    // Written on each start, so changed ports, passwords, flags and extra lines take effect then.
    if (write_file(config, config_text(n)) != 0)
        return -1;
    return binkd_start(&node.process, node.dir, config, node.dir + "/console.log", node.port,
                       BINKD_START_MS) == 0
               ? 0
               : -1;
}

int BinkdNet::start_all() {
    for (int attempt = 0; attempt < 3; attempt++) {
        int rc = 0;
        for (int n = 0; n < nodes() && rc == 0; n++)
            rc = start(n);
        if (rc == 0)
            return 0;
        // Stops the nodes that did start as well, because their configs name ports about to be
        // replaced. A node already running before the call makes the first attempt fail, so it too
        // is restarted on a new port.
        for (int n = 0; n < nodes(); n++)
            stop(n);
        if (pick_ports() != 0)
            return -1;
    }
    return -1;
}

int BinkdNet::stop(int n, bool hard) {
    return binkd_stop(&nodes_[n].process, hard);
}

int BinkdNet::poll(int n, int peer, int timeout_ms) {
    BinkdNode &node = nodes_[n];
    std::string config = node.dir + "/binkd.cfg";
    // Rewrites the same binkd.cfg that the node's running binkd was started with, so later changes
    // to the links reach this call.
    if (!ok_ || write_file(config, config_text(n)) != 0)
        return -1;
    return binkd_poll(node.dir, config, nodes_[peer].address, node.dir + "/console.log",
                      timeout_ms);
}

int put_box_file(const std::string &dir, const std::string &name, const std::string &bytes) {
    std::string hidden = dir + "/." + name, path = dir + "/" + name;
    if (write_file(hidden, bytes) != 0)
        return -1;
    int fd = open(hidden.c_str(), O_RDONLY);
    if (fd < 0)
        return -1;
    // Flushed before the rename, so the final name does not appear ahead of the data. A failure
    // from here on leaves the hidden file behind.
    int rc = fsync(fd);
    close(fd);
    return rc == 0 && rename(hidden.c_str(), path.c_str()) == 0 ? 0 : -1;
}

bool wait_until(const std::function<bool()> &done, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Asked before the clock is checked, so a timeout of 0 still gets one try, and a last try
        // follows the final sleep. A slow `done` can overrun the limit.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        struct timespec ts = {0, 20 * 1000000L};
        nanosleep(&ts, nullptr);
    }
}

bool wait_for_path(const std::string &path, int timeout_ms) {
    return wait_until(
        [&] {
            struct stat st;
            // lstat does not follow links, so a dangling symlink counts as existing. Existence
            // says nothing of whether the file is fully written.
            return lstat(path.c_str(), &st) == 0;
        },
        timeout_ms);
}

bool wait_for_text_in_file(const std::string &path, const std::string &text, int timeout_ms) {
    return wait_until([&] { return read_file(path).find(text) != std::string::npos; }, timeout_ms);
}

std::vector<std::string> folder_names(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // Subfolders and other dot names stay in, including a hidden file put_box_file has not
        // renamed yet.
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    // Plain text order puts "d10" before "d2", so callers needing numeric order must sort again.
    std::sort(names.begin(), names.end());
    return names;
}

}   // namespace kit
