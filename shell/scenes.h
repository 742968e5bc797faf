// Every scene function the frame loop dispatches, and the battle picture.
// A scene both updates and draws; it hands over by writing g_scene.
#pragma once

void title_scene();         // screens/title.cpp
void battle_scene();        // battle/battle_scene.cpp
void rules_help_scene();    // screens/help.cpp
void gimmick_help_scene();  // screens/help.cpp
void ranking_scene();       // screens/help.cpp
void options_scene();       // screens/options.cpp
void entry_scene();         // screens/entry.cpp
void finish_scene();        // screens/finish.cpp
void stage_select_scene();  // screens/stage_select.cpp
void network_menu_scene();  // net/net_scenes.cpp
void connect_scene();       // net/net_scenes.cpp
void listen_scene();        // net/net_scenes.cpp
void client_exchange();     // net/client_exchange.cpp
void draw_battle();         // screens/battle_renderer.cpp

// Esc pressed in this frame sends the game to the quit scene.
void quit_on_esc();
