// A scratch folder for each filter test, the filter run over files in it,
// and the check that nothing else was left there.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/filter/FilterProcess.h"

// The filter reads 64 KiB at a time.
constexpr size_t kBuffer = 64 * 1024;

// A line that the conversion changes, and what it makes of it.
constexpr char kConvertible[] = "s = \"\x95\x5C\";\n";
constexpr char kConverted[] = "s = \"\x95\x5C\x5C\";\n";

class FilterTest : public testing::Test {
protected:
    FilterTest() : dir(makeScratchFolder()) {}
    ~FilterTest() override { removeScratchFolder(dir); }

    Outcome filter(const std::vector<std::string>& args, const std::string& input = std::string())
    {
        FilterRun run;
        run.args = args;
        run.input = input;
        return runFilter(run);
    }

    std::string path(const std::string& name) const { return joinPath(dir, name); }

    std::string file(const std::string& name, const std::string& bytes)
    {
        writeBytes(path(name), bytes);
        return path(name);
    }

    // Names in dir other than the test's own files: leftovers of the filter.
    std::vector<std::string> strays(const std::vector<std::string>& known) const
    {
        std::vector<std::string> found;
        for (const std::string& name : namesIn(dir))
            if (std::find(known.begin(), known.end(), name) == known.end())
                found.push_back(name);
        return found;
    }

    std::string dir;
};
