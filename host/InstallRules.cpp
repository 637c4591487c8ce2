// The pure rules of the host's installation details: file-name position,
// version packing and the settings-path rule.
#include "host/InstallRules.h"

#include "host/HostInterface.h"

namespace host {
namespace {

unsigned length(const char* text)
{
    unsigned n = 0;
    while (text[n])
        ++n;
    return n;
}

// Appends count bytes of part to the text of out (used bytes so far), keeping
// room for the NUL; false and out unchanged beyond used when it does not fit.
bool append(char* out, unsigned& used, const char* part, unsigned count)
{
    if (count >= pathBufferSize - used)
        return false;
    for (unsigned i = 0; i < count; ++i)
        out[used + i] = part[i];
    used += count;
    out[used] = 0;
    return true;
}

bool append(char* out, unsigned& used, const char* part)
{
    return append(out, used, part, length(part));
}

bool isBlank(unsigned char b)
{
    return b == ' ' || (b >= '\t' && b <= '\r');
}

// The decimal number at the start of a field, modulo 2^32 (only its low
// 8 bits are kept, and those are exact under wrap-around).
unsigned fieldValue(const char* field)
{
    while (isBlank(static_cast<unsigned char>(*field)))
        ++field;
    bool negative = false;
    if (*field == '+' || *field == '-') {
        negative = *field == '-';
        ++field;
    }
    unsigned value = 0;
    while (*field >= '0' && *field <= '9') {
        value = value * 10u + static_cast<unsigned>(*field - '0');
        ++field;
    }
    return negative ? 0u - value : value;
}

// Copies text (count bytes) into a block of count + 5 bytes.
char* keep(const HostIniProbes& probes, const char* text, unsigned count)
{
    char* block = probes.allocate(probes.context, count + 5);
    if (!block)
        return nullptr;
    for (unsigned i = 0; i < count; ++i)
        block[i] = text[i];
    block[count] = 0;
    return block;
}

}  // namespace

const char* findFileNamePart(const char* path)
{
    const char* name = path;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    while (*p) {
        if (isLeadByte(p[0]) && isTrailByte(p[1])) {
            p += 2;
            continue;
        }
        if (*p == 0x5C)
            name = reinterpret_cast<const char*>(p + 1);
        ++p;
    }
    return name;
}

unsigned parseHostVersion(const char* text)
{
    if (!text)
        return 0;
    unsigned fields[4] = {0, 0, 0, 0};
    const char* field = text;
    for (int i = 0; i < 4 && field; ++i) {
        fields[i] = fieldValue(field) & 0xFFu;
        // The next field starts after the first dot from the field's second
        // byte on; a field at the end of the text has no successor.
        const char* next = nullptr;
        if (*field) {
            for (const char* p = field + 1; *p; ++p) {
                if (*p == '.') {
                    next = p + 1;
                    break;
                }
            }
        }
        field = next;
    }
    return fields[0] << 24 | fields[1] << 16 | fields[2] << 8 | fields[3];
}

const char* composeHostIniPath(const HostIniProbes& probes, const char* exePath)
{
    if (!exePath)
        exePath = "";
    const char* namePart = findFileNamePart(exePath);
    const unsigned dirLength = static_cast<unsigned>(namePart - exePath);
    const unsigned nameLength = length(namePart);

    // The file name with its last four bytes replaced by ".ini".
    char iniName[pathBufferSize] = {};
    unsigned iniNameLength = 0;
    bool fits = append(iniName, iniNameLength, namePart, nameLength > 4 ? nameLength - 4 : 0) &&
                append(iniName, iniNameLength, ".ini");

    char defaultPath[pathBufferSize] = {};
    unsigned defaultLength = 0;
    fits = fits && append(defaultPath, defaultLength, exePath, dirLength) &&
           append(defaultPath, defaultLength, iniName, iniNameLength);

    char switchFile[pathBufferSize] = {};
    unsigned switchLength = 0;
    if (fits && append(switchFile, switchLength, exePath, dirLength) &&
        append(switchFile, switchLength, "usr.ini") &&
        probes.readProfileInt(probes.context, "INI", "UserIni", 1, switchFile) == 1) {
        char user[userNameSize] = {};
        const bool named = probes.readUserName(probes.context, user, userNameSize);
        user[userNameSize - 1] = 0;
        char perUser[pathBufferSize] = {};
        unsigned perUserLength = 0;
        char marker[pathBufferSize] = {};
        unsigned markerLength = 0;
        if (named && user[0] && append(perUser, perUserLength, exePath, dirLength) &&
            append(perUser, perUserLength, "usr\\") && append(perUser, perUserLength, user) &&
            append(perUser, perUserLength, "\\") &&
            append(perUser, perUserLength, iniName, iniNameLength) &&
            append(marker, markerLength, exePath, dirLength) &&
            append(marker, markerLength, "usr.txt")) {
            char* block = keep(probes, perUser, perUserLength);
            if (block) {
                if (probes.isExistingFile(probes.context, block) ||
                    probes.isExistingFile(probes.context, marker))
                    return block;
                probes.release(probes.context, block);
            }
        }
    }

    if (!fits)
        return fallbackIniName;
    char* block = keep(probes, defaultPath, defaultLength);
    return block ? block : fallbackIniName;
}

}  // namespace host
