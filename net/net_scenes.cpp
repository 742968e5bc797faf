// The network scenes. Nothing in the screen flow leads here yet; each can be left with Esc.
#include "shell/scenes.h"

void network_menu_scene() {
    quit_on_esc();
}
void connect_scene() {
    quit_on_esc();
}
void listen_scene() {
    quit_on_esc();
}
