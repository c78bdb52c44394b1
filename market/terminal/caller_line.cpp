// The caller's line as the door library reports it.
#include "market/terminal/caller_line.h"

#include "door/opendoor.h"

int is_remote() {
    return od_control.remote != 0;
}

int caller_hung_up() {
    return !od_carrier();
}
