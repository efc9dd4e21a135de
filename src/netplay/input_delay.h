// The input delay a network match picks by itself, from the round trip of its link.
#pragma once

namespace netplay {

// The frames (0..2) the local keys wait before they act, for a link whose round trip is
// `round_trip_ms` (as measured while the two games greet each other; 0 or less when none
// was measured). The delay covers the whole frames the one-way trip lasts, at most two: the
// other side's keys then arrive about when they act, so the other tank is seldom
// predicted wrong and snaps back, while one's own tank still answers within 33 ms.
// A LAN gets 0, a 100 ms round trip 2.
int input_delay_for_round_trip(int round_trip_ms);

}  // namespace netplay
