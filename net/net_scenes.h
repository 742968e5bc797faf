// The network scenes' constants: the port both roles use and the connect scene's steps.
// The scene functions themselves are declared with the others in shell/scenes.h.
#pragma once

#include <cstdint>

constexpr int NET_PORT = 9850;

// g_net_cursor doubles as the connect scene's step.
constexpr int32_t CONNECT_ASK = 0;
constexpr int32_t CONNECT_ENTER_ADDRESS = 1;

// The port the listen and connect scenes use: NET_PORT in the game. Tests move it to a
// free port so that runs side by side on one machine do not take each other's peers.
extern int32_t g_net_port;
