// The network operations. Nothing opens a connection yet: every call reports failure.
#include "platform/internal.h"
#include "platform/kit.h"

void net_shutdown() {}
void net_poll() {}
int net_listen_start(int) { return -1; }
int net_accept_new() { return -1; }
int net_listen_stop() { return -1; }
int net_get_peer_ip(int, uint8_t*) { return -1; }
int net_connect(const uint8_t*, int) { return -1; }
int NetWorkSend(int, const void*, int) { return -1; }
int GetNetWorkDataLength(int) { return -1; }
int NetWorkRecv(int, void*, int) { return -1; }
int net_close(int) { return -1; }
