// What the language tests share: a syntax's passes and its --classify
// lines over a whole text, and a scratch folder where the language's own
// compiler or interpreter runs on a snippet.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "filter/Report.h"
#include "filter/syntax/Syntaxes.h"
#include "tests/support/HexBytes.h"
#include "tests/support/RuleChecks.h"
#include "tests/support/Sjis.h"

namespace syntaxtest {

inline const Syntax& syntax(const char* name)
{
    const Syntax* found = syntaxNamed(name);
    if (!found)
        ADD_FAILURE() << "no syntax " << name;
    return found ? *found : quoteSyntax();
}

inline std::string converted(const char* name, const std::string& text, bool never, bool everywhere = false)
{
    return rulechecks::passed(syntax(name).rule(everywhere), never ? Transform::convertUnconverted : Transform::convert,
                              text, {});
}

class TextSource : public ByteSource {
public:
    explicit TextSource(const std::string& text) : text_(text) {}
    bool next(const unsigned char*& data, size_t& size, SystemError&) override
    {
        data = reinterpret_cast<const unsigned char*>(text_.data()) + (done_ ? text_.size() : 0);
        size = done_ ? 0 : text_.size();
        done_ = true;
        return true;
    }

private:
    const std::string& text_;
    bool done_ = false;
};

// The --classify lines of the text, read as never converted or not, after
// "LINE:COLUMN: " (the name left out).
inline std::string classes(const char* name, const std::string& text, bool never)
{
    StringSink sink;
    ReportLines lines(sink);
    lines.startFile("", Report::classes, never);
    TextSource source(text);
    classifyStream(source, syntax(name).rule(false), never, false, [&](const Finding& f) { lines.add(f); });
    lines.flush();
    std::string shown;
    std::istringstream all(sink.bytes);
    for (std::string line; std::getline(all, line);)
        shown += line.substr(1) + "\n";  // the empty name's ':'
    return shown;
}

// A row of a language's table: a snippet, what the conversion makes of it
// and what --classify says of it.
struct Snippet {
    const char* what;
    const char* input;   // as it reads, 表 ソ 十 with trail byte 0x5C
    const char* output;  // read as never converted
    const char* found;   // --classify, LINE:COLUMN: CLASSES
};

inline void PrintTo(const Snippet& s, std::ostream* os)
{
    *os << s.what;
}

// The snippet converts and classifies as its row says, and undone the
// conversion gives the snippet back.
inline void expectSnippet(const char* name, const Snippet& s)
{
    const std::string input = sjis(s.input);
    EXPECT_EQ(showHex(converted(name, input, true)), showHex(sjis(s.output)));
    EXPECT_EQ(classes(name, input, true), sjis(s.found));
    EXPECT_EQ(showHex(rulechecks::passed(syntax(name).rule(false), Transform::undo, sjis(s.output), {})),
              showHex(input));
}

// The output of a shell command, with its exit status.
struct Run {
    int status = -1;
    std::string out;
};

inline Run run(const std::string& command)
{
    Run result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.out.append(buffer, n);
    result.status = pclose(pipe);
    return result;
}

inline bool installed(const char* program)
{
    return run(std::string("command -v ") + program + " >/dev/null 2>&1").status == 0;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of the test's own, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char name[] = "/tmp/qw-syntax-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~ScratchFolder()
    {
        if (!path_.empty())
            run("rm -rf '" + path_ + "'");
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace syntaxtest
