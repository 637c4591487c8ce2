// The filter's process on POSIX systems: its signals, its arguments as the
// shell expanded them, and errno texts. Files and streams are in
// ByteStreams_posix.cpp, the in-place rewrite in InPlaceFile_posix.cpp.
#include "filter/System.h"

#include <csignal>
#include <cstring>

#include "filter/RemovalOnSignal_posix.h"

void prepareProcess()
{
    // A file size limit must end in an error message, not in a killed
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    removeOnSignals();
}

bool commandArguments(int argc, char** argv, std::vector<std::string>& arguments, std::string&)
{
    arguments.assign(argv + 1, argv + argc);
    return true;
}

// The shell has expanded the wildcards already.
bool filesNamed(const std::string& argument, std::vector<std::string>& names, std::string&)
{
    names.push_back(argument);
    return true;
}

std::string describeError(SystemError error)
{
    return std::strerror(error);
}
