// The expansion of FILE arguments and the walk of folders over the
// system's folder listing, which both share.
#include "filter/Walk.h"

#include "filter/FileNames.h"
#include "filter/System.h"
#include "filter/WalkSelection.h"

namespace {

// Folders of version control, never walked.
bool isVersionControl(const std::string& name)
{
    // The three names hold no wildcards, so matchesWildcards serves here as a comparison of whole
    // names, for systems where plain equality would be too strict.
    for (const char* own : {".git", ".hg", ".svn"})
        if (kNamesFoldCase ? matchesWildcards(name, own) : name == own)
            return true;
    return false;
}

// Collects the steps of all arguments in one list, appended in the order they are met. It keeps a
// reference to the options, so they must outlive it.
class Walker {
public:
    explicit Walker(const Options& options)
        : options_(options), selection_(options.include, options.exclude, kNamesFoldCase)
    {
    }

    void argument(const std::string& argument)
    {
        std::vector<std::string> names;
        expand(argument, names);
        for (const std::string& name : names) {
            // "-" stays a file step even if a folder has that name, since runStep reads it as
            // standard input. Whether other names exist is not checked here: they become file
            // steps as well.
            if (options_.recursive && name != "-" && isFolder(name))
                walk(name, std::string());
            else
                add(RunStep::file, name, std::string());
        }
    }

    std::vector<RunStep> steps;

private:
    void add(RunStep::Kind kind, const std::string& name, const std::string& what, bool found = false)
    {
        RunStep step;
        step.kind = kind;
        step.name = name;
        step.what = what;
        step.found = found;
        steps.push_back(step);
    }

    // The names an argument stands for: itself, unless the program expands
    // its wildcards; then the files of its folder that match them.
    void expand(const std::string& argument, std::vector<std::string>& names)
    {
        const size_t split = folderPartLength(argument);
        const std::string folder = argument.substr(0, split);
        const std::string pattern = argument.substr(split);
        if (!kProgramExpandsWildcards || !hasWildcards(pattern)) {
            names.push_back(argument);
            return;
        }
        std::vector<FolderEntry> entries;
        std::string problem;
        listFolder(folder, entries, problem);
        bool matched = false;
        for (const FolderEntry& entry : entries) {
            if (entry.kind == FolderEntry::folder || !matchesWildcards(entry.name, pattern))
                continue;
            // Set before the entry's own problem is looked at, so a matching file with a problem
            // is not also reported as no match.
            matched = true;
            if (!entry.problem.empty())
                add(RunStep::problem, folder + entry.name, entry.problem);
            else
                names.push_back(folder + entry.name);
        }
        if (!matched)
            add(RunStep::problem, argument, "no file matches the pattern");
    }

    // below is the folder's path inside the named one, with '/' between
    // its parts; empty for the named folder itself.
    void walk(const std::string& folder, const std::string& below)
    {
        std::vector<FolderEntry> entries;
        std::string problem;
        if (!listFolder(folder, entries, problem)) {
            add(RunStep::problem, folder, problem);
            return;
        }
        for (const FolderEntry& entry : entries) {
            // path is what gets opened and shown; inside is what the patterns see. Walking src
            // down to lib/a.c tests "lib/a.c", so the patterns do not depend on how the named
            // folder was written.
            const std::string path = pathInFolder(folder, entry.name);
            const std::string inside = below.empty() ? entry.name : below + "/" + entry.name;
            switch (entry.kind) {
            case FolderEntry::folder:
                // Tested before entry.problem, so a folder left out cannot make the run fail. A
                // version control folder named as an argument is still walked, as argument() calls
                // walk directly.
                if (isVersionControl(entry.name) || !selection_.walksFolder(inside))
                    break;
                if (!entry.problem.empty())
                    add(RunStep::problem, path, entry.problem);
                else
                    walk(path, inside);
                break;
            case FolderEntry::file:
                if (!selection_.takesFile(inside))
                    break;
                if (!entry.problem.empty())
                    add(RunStep::problem, path, entry.problem);
                else
                    add(RunStep::file, path, std::string(), true);
                break;
            // Not following links keeps the recursion from circling through a link to a parent
            // folder. walksFolder applies the excludes alone; takesFile would by default drop a
            // link without a known extension, and its note with it.
            case FolderEntry::link:
                if (selection_.walksFolder(inside))
                    add(RunStep::note, path, "symbolic link, not followed");
                break;
            case FolderEntry::other:
                if (selection_.takesFile(inside))
                    add(RunStep::note, path, "not a regular file, passed over");
                break;
            }
        }
    }

    const Options& options_;
    const WalkSelection selection_;
};

}  // namespace

std::vector<RunStep> runSteps(const Options& options)
{
    Walker walker(options);
    // Nothing removes duplicates: a file named twice gets two steps.
    for (const std::string& argument : options.files)
        walker.argument(argument);
    return walker.steps;
}
