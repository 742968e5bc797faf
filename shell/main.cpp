// The program takes no command line: everything is asked or chosen in the game.
#include "shell/game.h"

int main() { return run_game(); }
