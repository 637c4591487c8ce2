// What the filter asks of the system it runs on: its arguments, standard
// input and output, files opened by name, and the replacement of a file by
// its converted copy. The files named _posix and _win32 implement it;
// everything else in the filter is the same on every system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "filter/StreamConversion.h"

// Called first: puts standard input and output into the state the filter
// needs (binary, no signal that ends it while a file is being written).
void prepareProcess();

// The arguments after the program's name, in the system's code page.
// False, with problem set, when one cannot be given in it.
bool commandArguments(int argc, char** argv, std::vector<std::string>& arguments,
                      std::string& problem);

// Whether the program expands the * and ? of its FILE arguments itself,
// the system's shells leaving that to it; and whether file names match
// whatever the case of their ASCII letters.
extern const bool kProgramExpandsWildcards;
extern const bool kNamesFoldCase;

// One entry of a folder.
struct FolderEntry {
    enum Kind { file, folder, link, other } kind = file;  // a link is not followed
    std::string name;  // in the system's code page
    // Why the entry cannot be opened by its name, or empty: a name with
    // characters the code page lacks holds '?' in their place.
    std::string problem;
};

// The entries of a folder but "." and "..", in name order as the system's
// tools sort them; folder may be empty for the working folder. False, with
// problem set, when it cannot be read.
bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                std::string& problem);

// Whether name is a folder, through symbolic links.
bool isFolder(const std::string& name);

// The path of name inside folder, with the system's separator.
std::string pathInFolder(const std::string& folder, const std::string& name);

// Opens a file for reading; "-" is standard input. Null, with error set, when
// it cannot be opened.
std::unique_ptr<ByteSource> openInput(const std::string& name, SystemError& error);

ByteSink& standardOutput();

// The system's words for an error number.
std::string describeError(SystemError error);

// What commit() came to.
enum class Commit {
    replaced,
    failed,  // the problem says why
    // Another program changed the file, or put another in its place, after
    // it was opened: replacing it would lose that.
    changedMeanwhile,
};

// One file being rewritten in place. Its new contents go to a temporary file
// beside it, which replaces it only on commit(); an InPlaceFile dropped
// without a successful commit() leaves the file as it was and no temporary
// file behind. Each problem text names what failed and why.
class InPlaceFile {
public:
    virtual ~InPlaceFile() = default;

    // The file's contents from the start; may be called more than once.
    virtual std::unique_ptr<ByteSource> contents(SystemError& error) = 0;

    // Creates the temporary file that receives the new contents.
    virtual ByteSink* begin(std::string& problem) = 0;

    // The temporary file's name, for messages about writing it.
    virtual std::string temporaryName() const = 0;

    // Gives the written contents the file's owner, permissions and other
    // attributes, makes them durable and puts them in the file's place,
    // unless the file has changed since it was opened (its size, its times,
    // which file its name leads to). Fails where an attribute cannot be
    // kept, unless it may be dropped.
    virtual Commit commit(std::string& problem) = 0;

    // After commit(): what could not be kept and was dropped, or empty.
    virtual std::string dropped() const = 0;

    // Before commit(): the new contents keep the file's modification time.
    virtual void keepDate() = 0;

    // The names the file has besides the one it was opened by (hard links);
    // they keep the old contents after commit().
    virtual unsigned long otherNames() const = 0;
};

// Opens a file to be rewritten in place: through a symbolic link the file it
// points to. Null, with problem set, when it cannot be opened, is not a
// regular file or is marked read-only; nothing is read from it before that
// is known.
// mayDropAttributes allows commit() to replace the file even where some of
// its attributes cannot be given to the new contents.
std::unique_ptr<InPlaceFile> openInPlace(const std::string& name, bool mayDropAttributes,
                                         std::string& problem);
