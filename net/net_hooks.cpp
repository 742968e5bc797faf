#include "net/net_hooks.h"

#include "battle/records.h"

// No screen of the local game makes a connection, so g_net_mode stays 0 and these
// hooks have nothing to exchange.
void exchange_host_state() {}
void announce_battle_start() {}
void release_remote_slots() {}
