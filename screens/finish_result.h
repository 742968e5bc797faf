// Who won the battle that just ended, read from the four slots' lives.
#pragma once

constexpr int FINISH_NOBODY = 0;  // no slot has a life left
constexpr int FINISH_WINNER = 1;
constexpr int FINISH_DRAW = 2;

struct FinishResult {
    int kind;
    int player;  // 0-3 for FINISH_WINNER, else -1
};

// The most lives wins; two or more sharing the most is a draw.
FinishResult finish_result();
