// The small drawing jobs the menu screens and the battle picture share: a picture centred
// on a point, the title picture behind the menus, the window panel, and the walking
// animation's frame.
#pragma once

// The grey tint of the title picture behind the entry, options and help screens.
constexpr int SCREEN_DIM_GREY = 150;
// The window panel's blend parameter over a dimmed menu.
constexpr int SCREEN_PANEL_ALPHA = 160;
// The walking animation: four frames per facing in a character sheet, six frames each.
constexpr int SCREEN_WALK_PHASES = 4;
constexpr int SCREEN_WALK_PHASE_FRAMES = 6;
constexpr int SCREEN_FACING_RIGHT = 1;

// The picture's centre at (x, y), scaled and turned, its transparent parts left out.
void draw_centred(int handle, int x, int y, double scale = 1.0, double angle = 0.0);
// The title picture over the whole screen in a grey tint (255: as it is); leaves the tint white.
void draw_title_background(int grey);
// The window panel over the whole screen but a 20-pixel margin, blended by alpha.
void draw_panel(int alpha);
// A menu page: the dimmed title picture under the panel.
void draw_dimmed_page();

// The walking animation's phase, 0-3, from g_frame; outside 0-3 when g_frame is negative
// (the network client's g_frame comes from the peer).
int walk_phase();
// The character-sheet frame of a walker facing right (1) or left (0) in this phase.
int walk_frame(int facing);
