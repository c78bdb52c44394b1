// Counts the door probe's output system calls (write, send, sendto, sendmsg, writev on any
// descriptor but standard error). The probe is linked with --wrap for each of them, so
// every such call made by the probe, the terminal layer or the door library passes here.
#pragma once

struct ProbeWrites {
    long calls;    // system calls
    long bytes;    // bytes they were asked to send
};

ProbeWrites probe_writes();
