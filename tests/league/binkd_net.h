// A league's mail on loopback: a coordinator and its boards, each with a binkd of its own on
// 127.0.0.1, linked coordinator to board by per-link file boxes, as a league's sysops set
// them up. The test league puts the coordinator's outbox for a board and the board's inbox
// into roster.cfg and league.cfg; what binkd moves between them is what the test checks.
//
//   kit::TempDir root("league");
//   kit::BinkdNet net(root.path(), {"alpha", "beta"});   // node 0 the coordinator, 1.. boards
//   ASSERT_EQ(0, net.start_all());
//   // a file written into net.outbox(0, 1) arrives in net.inbox(1, 0)
//   ASSERT_TRUE(kit::wait_for_path(net.inbox(1, 0) + "/x-alpha-s1-d1.vld", 30000));
//
// Every node's folder (ROOT/NAME) holds:
//   binkd.cfg     written by start() from the fields below, each time it starts
//   binkd.log     binkd's log; console.log what it printed
//   outbound/     binkd's own spool (busy flags, polls); secure/ the inbound of nodes
//                 without a box (none here); unsecure/ what an unauthenticated caller sends
// The coordinator's boxes are ROOT/coord/out/BOARD and ROOT/coord/in/BOARD; a board's are
// ROOT/BOARD/out and ROOT/BOARD/in. Each link has a password of its own, checked with
// CRAM-MD5 (-md), and files in a box go out at once (flavour i): binkd looks at its boxes
// every second and calls the node a box is for. A call that fails is tried again at the
// next look. Nothing listens anywhere but on 127.0.0.1.
//
// The destructor stops every binkd the net started; one whose test process dies is stopped
// by its keeper (binkd_process.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/league/binkd_process.h"

namespace kit {

constexpr int BINKD_COORDINATOR = 0;    // the node index of the coordinator
constexpr int BINKD_START_MS = 20000;   // how long a binkd may take to listen

struct BinkdNode {
    std::string name;                       // "coord", or the board's name (its folder)
    std::string dir;                        // ROOT/NAME
    std::string address;                    // FTN address, 5D: "1:100/N@league"
    int port = 0;                           // its binkp port on 127.0.0.1
    std::vector<std::string> extra_lines;   // further config lines (an exec hook, say)
    BinkdProcess process;                   // the running binkd, if any
};

struct BinkdLink {                      // the coordinator and one board
    int board = 0;                      // the board's node index
    std::string coordinator_password;   // what the coordinator holds for the board
    std::string board_password;         // what the board holds for the coordinator (the same)
    std::string coordinator_flags;      // further flags on the coordinator's node line ("-bw 8k")
};

class BinkdNet {
public:
    // Folders, addresses, free ports and a fresh password per link for a coordinator and one
    // board per name (letters and digits) under root, which must hold no blank. Nothing
    // runs yet; ok() says whether the folders and ports could be had.
    BinkdNet(const std::string &root, const std::vector<std::string> &boards);
    ~BinkdNet();
    BinkdNet(const BinkdNet &) = delete;
    BinkdNet &operator=(const BinkdNet &) = delete;

    bool ok() const { return ok_; }
    int nodes() const { return (int)nodes_.size(); }
    BinkdNode &node(int n) { return nodes_[n]; }
    BinkdLink &link(int board) { return links_[board - 1]; }

    // Where node puts files for peer, and where files from peer arrive at node. The only
    // links are between the coordinator and each board.
    std::string outbox(int node, int peer) const;
    std::string inbox(int node, int peer) const;
    std::string unsecure_inbox(int node) const { return nodes_[node].dir + "/unsecure"; }
    // From start() on, files from every board arrive at the coordinator in one folder (as a
    // coordinator's single inbox takes them), not in a box per board.
    void set_coordinator_inbox(const std::string &dir) { coordinator_inbox_ = dir; }
    std::string log_path(int node) const { return nodes_[node].dir + "/binkd.log"; }

    // The config node would run with, as start() writes it.
    std::string config_text(int node) const;

    // Writes node's config and starts its binkd, waiting until it listens. 0, or -1.
    int start(int node);
    // Starts every node; when one will not listen (its port taken meanwhile), stops them
    // all and tries again with fresh ports, three times at most. 0, or -1.
    int start_all();
    // Stops node's binkd (hard: SIGKILL, as a crash). 0, or -1 when it was not running.
    int stop(int node, bool hard = false);
    // One call from node to peer by a binkd of its own (binkd -p -P), node's own binkd
    // running or not. binkd's exit status, or -1 (not started, or not done in timeout_ms).
    int poll(int node, int peer, int timeout_ms);

private:
    int pick_ports();

    std::string root_;
    std::string coordinator_inbox_;
    std::vector<BinkdNode> nodes_;
    std::vector<BinkdLink> links_;
    bool ok_ = false;
};

// Puts a file into a box as the league's writers do: under a name starting with '.', flushed,
// then renamed to its own name in the same folder. 0, or -1.
int put_box_file(const std::string &dir, const std::string &name, const std::string &bytes);

// Asks done every 20 ms until it says true (then true) or timeout_ms have passed (false).
bool wait_until(const std::function<bool()> &done, int timeout_ms);
// Waits up to timeout_ms for path to exist. true when it does.
bool wait_for_path(const std::string &path, int timeout_ms);
// Waits up to timeout_ms for the file at path to hold text. true when it does.
bool wait_for_text_in_file(const std::string &path, const std::string &text, int timeout_ms);
// The names in folder dir, sorted, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> folder_names(const std::string &dir);

}   // namespace kit
