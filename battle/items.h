// The floating items' pick-up tests, shared by the item step and its tests.
#pragma once

// What the pick-up tests return when no item was taken.
constexpr int ITEM_NONE_TAKEN = 3;

// The first shown item whose box holds (px, py + dy / 2) is hidden and its kind
// returned; ITEM_NONE_TAKEN when none holds the point.
int point_hits_item(double px, double py, double dy);

// Tries the four corners of a player's body centred at (x, y), bottom-left,
// bottom-right, top-left, top-right; takes at most one item.
int pick_up_item(int x, int y, double dy);
