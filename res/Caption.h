// The caption of every message box the tool shows: its name, the same in
// every subsystem that reports something to the user.
#pragma once

inline constexpr char toolCaption[] = "Quenwick";
