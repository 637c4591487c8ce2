// Windows file names as the filter takes them, in code page 932: where the
// folder part of a path ends, and the * and ? wildcards that the Windows
// shells leave for the program to expand. A trail byte can be 0x5C, so
// every scan walks the name character by character.
#pragma once

#include <string>

// The length of the folder part of a path, its last separator ('\' or '/')
// or a drive's colon included: 0 for a bare name.
size_t folderPartLength(const std::string& path);

// The length of the character at s[i]: 2 for a lead byte with its trail.
size_t characterLength(const std::string& s, size_t i);

bool hasWildcards(const std::string& name);

// Whether a file name matches a pattern in which * stands for any run of
// characters and ? for one character (a double-byte character is one).
// ASCII letters match either case, as Windows file names do, unless
// foldCase is clear.
bool matchesWildcards(const std::string& name, const std::string& pattern, bool foldCase = true);

// The order in which expanded names are processed: character by character,
// ASCII letters without regard to case, then byte values.
bool comesBefore(const std::string& a, const std::string& b);
