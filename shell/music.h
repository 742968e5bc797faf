// The menu tune and the battle tunes.
#pragma once

// Once a frame: loads a tune when none is loaded and starts it looping from loop_ms.
void update_music(int loop_ms);
