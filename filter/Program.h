// The program's name, as its messages, its usage and its version give it.
#pragma once

constexpr char kProgram[] = "quenwick-filter";
