// What a file's converted copy takes over from the original before it
// replaces it: the owner, the permissions and the extended attributes (the
// ACL and the file capabilities among them).
#pragma once

#include <string>

#include <sys/stat.h>

// What the copy could not be given: whether that may be dropped, and what
// was.
class DroppedAttributes {
public:
    explicit DroppedAttributes(bool allowed) : allowed_(allowed) {}

    // Whether losing what (with the error that kept it, or 0) is allowed;
    // notes it if so, else sets problem.
    bool mayDrop(const std::string& what, int error, std::string& problem);

    // What was dropped, or empty.
    const std::string& list() const { return list_; }

private:
    const bool allowed_;
    std::string list_;
};

// Gives the file open as copy the metadata of the file open as original,
// whose state was info, and checks what stuck; copyName names the copy in
// problems. Call once all data is written: writing clears setuid bits and
// capabilities.
bool takeOverMetadata(int original, const struct stat& info, int copy,
                      const std::string& copyName, DroppedAttributes& dropped,
                      std::string& problem);
