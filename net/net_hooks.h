// The host's share of the network exchange, called from the battle and the menus.
// Each does nothing unless a network connection was made.
#pragma once

void exchange_host_state();    // battle step, sub-step 5
void announce_battle_start();  // stage select, when a battle starts
void release_remote_slots();   // finish screen, when it is left by decide
