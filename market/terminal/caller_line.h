// Who is at the other end of the door session, and whether they still are.
#pragma once

// 1 when the door library reports a remote caller, 0 at the local console.
int is_remote();

// 1 once the caller has hung up (the door library's carrier is gone). The waits for the
// shared data's lock give up then: nobody is left to wait for.
int caller_hung_up();
