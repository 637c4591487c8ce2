// Report lines, reported names and message lines.
#include "filter/Report.h"

#include "filter/Program.h"

namespace {

// Appends v in decimal. The remainders come out lowest digit first, so 305 is stored as 5, 0, 3
// and then copied backwards.
void appendNumber(std::string& out, uint64_t v)
{
    // Twenty digits hold the largest uint64_t, 18446744073709551615; no terminator is stored, k
    // keeps the length.
    char digits[20];
    size_t k = 0;
    // The body runs once even for 0, which therefore gives "0" and not an empty string.
    do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (k > 0)
        out += digits[--k];
}

// Takes an unsigned char so that bytes from 0x80 up, as in names beyond ASCII, compare as large
// values and don't count as control bytes.
bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

}  // namespace

std::string reportedName(const std::string& name)
{
    bool plain = true;
    for (unsigned char c : name)
        plain = plain && !isControl(c);
    if (plain)
        return name;
    // From here one quoted section is always open, and each special byte closes and reopens it.
    // For a, newline, b the string grows as 'a, then '$'\n'', then b and the closing quote.
    std::string quoted = "'";
    for (unsigned char c : name) {
        if (c == '\'')
            quoted += "'\\''";
        else if (!isControl(c))
            quoted += static_cast<char>(c);
        else {
            static const char digits[] = "01234567";
            const char* known = c == '\n' ? "n" : c == '\t' ? "t" : c == '\r' ? "r" : nullptr;
            quoted += "'$'\\";
            if (known)
                quoted += known;
            else {
                // Always three octal digits, from the top two bits and then three bits each: 0x1B
                // gives 033, 0x7F gives 177.
                quoted += digits[c >> 6];
                quoted += digits[(c >> 3) & 7];
                quoted += digits[c & 7];
            }
            quoted += "''";
        }
    }
    return quoted + "'";
}

std::string messageLine(const std::string& name, const std::string& what)
{
    return messageLine(name + ": " + what);
}

std::string messageLine(const std::string& what)
{
    return std::string(kProgram) + ": " + what + "\n";
}

std::string reportedLine(const std::string& name, const Finding& f)
{
    std::string line = reportedName(name) + ":";
    appendNumber(line, f.line);
    line += ':';
    appendNumber(line, f.column);
    return line + ": " + f.reason + ", " + f.context + ": no backslash mends it, left as it is\n";
}

void ReportLines::startFile(const std::string& name, Report form, bool neverConverted)
{
    name_ = reportedName(name);
    form_ = form;
    // Lines count from 1, so 0 matches no finding and the first one in the new file rebuilds
    // prefix_ with the new name.
    line_ = 0;
    neverConverted_ = neverConverted;
}

void ReportLines::add(const Finding& f)
{
    // The order of the branches below matters in this form: a finding left alone says only that, a
    // reported one gives its reason, and only the others tell about line end and backslash.
    const bool classes = form_ == Report::classes;
    if (!f.changes && !f.reported && !classes)
        return;
    // "NAME:LINE:" stays the same along a line, which may hold millions.
    if (f.line != line_) {
        line_ = f.line;
        prefix_ = name_;
        prefix_ += ':';
        appendNumber(prefix_, f.line);
        prefix_ += ':';
    }
    buffer_ += prefix_;
    appendNumber(buffer_, f.column);
    if (classes) {
        buffer_ += ": ";
        buffer_ += f.context;
        if (f.leftAlone) {
            buffer_ += ": left alone";
        } else if (f.reported) {
            buffer_ += ", ";
            buffer_ += f.reason;
        } else {
            if (f.lineEnd)
                buffer_ += ", line end";
            if (f.backslashFollows)
                buffer_ += neverConverted_ ? ", backslash follows, never converted" : ", backslash follows";
        }
    } else if (f.reported) {
        buffer_ += ": ";
        buffer_ += f.reason;
    }
    buffer_ += '\n';
    // The result can be ignored here: failed_ keeps a failure, and a later flush() returns it.
    if (buffer_.size() >= kReadBufferSize)
        flush();
}

void ReportLines::addText(const std::string& text)
{
    buffer_ += text;
    if (buffer_.size() >= kReadBufferSize)
        flush();
}

// The buffer is emptied even after a failure, so text added later can't pile up without bound.
bool ReportLines::flush()
{
    if (!failed_ && !buffer_.empty())
        failed_ = !out_.write(reinterpret_cast<const unsigned char*>(buffer_.data()), buffer_.size(),
                              error_);
    buffer_.clear();
    return !failed_;
}
