// Numbers of the tool's own resources, shared by the resource script and the
// code that loads them.
#pragma once

#define IDD_SETTINGS 101
#define IDI_QUENWICK 102
#define IDC_PROCESS_OUT_OF_QUOTE 1003
