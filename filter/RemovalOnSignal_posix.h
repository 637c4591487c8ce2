// The temporary file of an in-place rewrite, removed by the handler of
// every signal that can be caught, so that none of them leaves it behind.
#pragma once

#include <string>

#include <signal.h>

// Installs the handlers; a signal ignored by whoever started the process
// (nohup) stays ignored.
void removeOnSignals();

// While one lives the signals wait, so the name to remove can change.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// The file a signal removes, or none for an empty name. Call with the
// signals held.
void setRemoveOnSignal(const std::string& name);
