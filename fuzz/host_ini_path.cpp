// Fuzzes the settings-path rule: any executable path, user name and file
// system gives a path that fits its buffer, ends in "ini", keeps the
// executable's folder, and is a block of its length + 5 bytes or the
// constant "TeraPad.ini".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/InstallRules.h"

namespace {

struct World {
    uint8_t flags;
    std::string user;
    std::vector<char*> blocks;
    std::vector<unsigned> sizes;
};

World& of(void* c) { return *static_cast<World*>(c); }

bool exists(void* c, const char* path)
{
    // Decided by the flags and the path's length, so both outcomes occur.
    return (of(c).flags >> (std::strlen(path) % 3 + 2)) & 1;
}

int profile(void* c, const char*, const char*, int fallback, const char*)
{
    return (of(c).flags & 3) == 3 ? 0 : fallback;
}

bool userName(void* c, char* name, unsigned size)
{
    const std::string& u = of(c).user;
    std::memcpy(name, u.data(), std::min<size_t>(u.size(), size - 1));
    return !(of(c).flags & 0x40);
}

char* allocate(void* c, unsigned size)
{
    if ((of(c).flags & 0x80) && of(c).blocks.size() == 1)
        return nullptr;
    char* block = static_cast<char*>(std::calloc(size, 1));
    of(c).blocks.push_back(block);
    of(c).sizes.push_back(size);
    return block;
}

void release(void*, char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    World world;
    world.flags = data[0];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    rest = rest.substr(0, rest.find('\0'));
    const size_t split = rest.find('\x01');
    std::string exe = rest;
    if (split != std::string::npos) {
        world.user = rest.substr(0, split);
        exe = rest.substr(split + 1);
    }
    const host::HostIniProbes probes = {&world, exists, profile, userName, allocate, release};
    const char* result = host::composeHostIniPath(probes, exe.c_str());
    if (!result)
        std::abort();
    const size_t n = std::strlen(result);
    if (n > 259 || n < 4 || std::strcmp(result + n - 4, ".ini") != 0)
        std::abort();
    bool isBlock = false;
    for (size_t i = 0; i < world.blocks.size(); ++i)
        if (world.blocks[i] == result) {
            isBlock = true;
            if (world.sizes[i] != n + 5)
                std::abort();
        }
    if (isBlock) {
        const size_t dir = static_cast<size_t>(host::findFileNamePart(exe.c_str()) - exe.c_str());
        if (exe.compare(0, dir, result, std::min(dir, n)) != 0)
            std::abort();
    } else if (std::strcmp(result, "TeraPad.ini") != 0) {
        std::abort();
    }
    for (char* b : world.blocks)
        std::free(b);
    return 0;
}
