// The three greetings of a network session, each sent with its terminating zero:
// the client's on connecting, the host's answer, and the host's start of every battle.
#pragma once

inline constexpr char NET_CLIENT_GREETING[] = "繋がったか～！？";
inline constexpr char NET_HOST_ANSWER[] = "接続しました！";
inline constexpr char NET_START_GREETING[] = "ゲームが始まります";
