// A library that the tests preload into the filter to hold it at a known
// point: its first fsync(), the flush of the converted copy once all of it
// is written, tells the test so and waits for the test's word before it
// goes on. QUENWICK_HOLD_AT_FLUSH names the two pipe ends, "TELL,WAIT";
// without it the library changes nothing.
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <unistd.h>

extern "C" int fsync(int fd)
{
    static bool held = false;
    const char* ends = std::getenv("QUENWICK_HOLD_AT_FLUSH");
    int tell = -1, wait = -1;
    if (!held && ends && std::sscanf(ends, "%d,%d", &tell, &wait) == 2) {
        held = true;
        char word = 'h';
        if (write(tell, &word, 1) == 1 && read(wait, &word, 1) != 1)
            std::abort();  // the test went away
    }
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    return next(fd);
}
