// The host's share of the network exchange, called from the battle and the menus.
// Each does nothing unless a network connection was made.
#pragma once

#include "net/exchange_intake.h"

// The client's replies as the host assembles them, across the battles of one session.
extern ReplyIntake g_host_intake;

void exchange_host_state();    // battle step, sub-step 5
void announce_battle_start();  // stage select, when a battle starts
void release_remote_slots();   // finish screen, when it is left by decide
// A session has ended: the slots it made remote, a reply half taken and the records sent
// belong to it alone.
void forget_host_exchange();
