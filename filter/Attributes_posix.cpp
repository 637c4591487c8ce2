// Owner, permissions and extended attributes copied from a file to its
// replacement.
#include "filter/Attributes_posix.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/xattr.h>
#include <unistd.h>

#include "filter/System.h"

namespace {

// A value of the size the system gives for it, asked for again when it has
// grown in between (ERANGE). get(buffer, size) is the system call, which
// with size 0 gives the size alone.
template <class Get>
bool readSized(Get get, std::string& value, SystemError& error)
{
    for (;;) {
        const ssize_t n = get(nullptr, 0);
        if (n < 0) {
            error = errno;
            return false;
        }
        value.assign(static_cast<size_t>(n), '\0');
        const ssize_t got = n ? get(&value[0], value.size()) : 0;
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            error = errno;
            return false;
        }
    }
}

// The extended attributes of a file, each name ending in NUL; empty where
// the file system has none.
bool listAttributes(int fd, std::string& names, SystemError& error)
{
    const auto list = [fd](char* buffer, size_t size) { return flistxattr(fd, buffer, size); };
    if (readSized(list, names, error))
        return true;
    names.clear();
    return error == ENOTSUP;
}

bool readAttribute(int fd, const char* name, std::string& value, SystemError& error)
{
    const auto read = [fd, name](char* buffer, size_t size) { return fgetxattr(fd, name, buffer, size); };
    return readSized(read, value, error);
}

}  // namespace

bool DroppedAttributes::mayDrop(const std::string& what, int error, std::string& problem)
{
    const std::string why = error ? what + " (" + describeError(error) + ")" : what;
    if (!allowed_) {
        problem = "cannot keep " + why + "; --drop-attributes rewrites it without";
        return false;
    }
    list_ += (list_.empty() ? "" : ", ") + why;
    return true;
}

// Owner first, as a change of owner clears the setuid and setgid bits;
// then the permissions; then the extended attributes, which hold the
// ACL (consistent with those permissions) and the file capabilities
// (cleared by a change of owner). Then a look at what stuck.
bool takeOverMetadata(int original, const struct stat& info, int copy,
                      const std::string& copyName, DroppedAttributes& dropped,
                      std::string& problem)
{
    if (fchown(copy, info.st_uid, info.st_gid) != 0 &&
        !dropped.mayDrop("the owner " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid),
                         errno, problem))
        return false;
    if (fchmod(copy, info.st_mode & 07777) != 0) {
        problem = "cannot set the permissions of " + copyName + ": " + describeError(errno);
        return false;
    }
    std::string names;
    SystemError error = 0;
    if (!listAttributes(original, names, error)) {
        problem = "cannot list the extended attributes: " + describeError(error);
        return false;
    }
    for (size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
        const char* name = &names[at];
        std::string value;
        if (!readAttribute(original, name, value, error)) {
            problem = std::string("cannot read the extended attribute ") + name + ": " + describeError(error);
            return false;
        }
        if (fsetxattr(copy, name, value.data(), value.size(), 0) != 0 &&
            !dropped.mayDrop(std::string("the extended attribute ") + name, errno, problem))
            return false;
    }
    struct stat now;
    if (fstat(copy, &now) != 0) {
        problem = "cannot check " + copyName + ": " + describeError(errno);
        return false;
    }
    if ((now.st_mode & 07777) != (info.st_mode & 07777)) {
        char text[80];
        std::snprintf(text, sizeof text, "the permissions %04o came out as %04o",
                      static_cast<unsigned>(info.st_mode & 07777),
                      static_cast<unsigned>(now.st_mode & 07777));
        if (!dropped.mayDrop(text, 0, problem))
            return false;
    }
    return true;
}
