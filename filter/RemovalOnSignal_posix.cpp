// The signal handlers that remove the temporary file, and the name they
// remove.
#include "filter/RemovalOnSignal_posix.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

// The name of the temporary file while it exists under a name; signals
// wait while it changes.
char g_removeOnSignal[PATH_MAX];
volatile sig_atomic_t g_hasRemoveOnSignal = 0;

const int kCaughtSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGBUS};

void removeAndDie(int signal)
{
    if (g_hasRemoveOnSignal)
        unlink(g_removeOnSignal);
    std::signal(signal, SIG_DFL);
    raise(signal);  // delivered once the handler returns
}

}  // namespace

SignalsHeld::SignalsHeld()
{
    sigset_t all;
    sigemptyset(&all);
    for (int s : kCaughtSignals)
        sigaddset(&all, s);
    sigprocmask(SIG_BLOCK, &all, &before_);
}

SignalsHeld::~SignalsHeld()
{
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

void setRemoveOnSignal(const std::string& name)
{
    const size_t n = std::min(name.size(), sizeof g_removeOnSignal - 1);
    std::memcpy(g_removeOnSignal, name.data(), n);
    g_removeOnSignal[n] = '\0';
    g_hasRemoveOnSignal = !name.empty() && n == name.size();
}

void removeOnSignals()
{
    struct sigaction removal = {};
    removal.sa_handler = removeAndDie;
    sigemptyset(&removal.sa_mask);
    for (int s : kCaughtSignals)
        sigaddset(&removal.sa_mask, s);
    for (int s : kCaughtSignals) {
        struct sigaction before;
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(s, &removal, nullptr);
    }
}
