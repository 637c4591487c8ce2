// Bytes in and out on Windows: handles read and written through the file
// API, and files opened for reading.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "filter/StreamConversion.h"

// Reads a handle through a buffer of its own. The end of a pipe whose
// writer has gone is the end of the input. A file on disk can be read
// again from where it stood at the start.
class HandleSource : public ByteSource {
public:
    explicit HandleSource(HANDLE h);

    bool next(const unsigned char*& data, size_t& size, SystemError& error) override;
    bool restartable() const override { return startKnown_; }
    bool restart(SystemError& error) override;

private:
    HANDLE h_;
    std::unique_ptr<unsigned char[]> buffer_;
    bool startKnown_ = false;
    LARGE_INTEGER start_;
};

class HandleSink : public ByteSink {
public:
    explicit HandleSink(HANDLE h) : h_(h) {}

    bool write(const unsigned char* data, size_t size, SystemError& error) override;

private:
    HANDLE h_;
};

// Opens a file for reading, by its path of the wide API (systemPath()).
// share says what others may do meanwhile; a program that holds the file
// and denies that makes it fail with a sharing violation.
HANDLE openForReading(const std::wstring& path, DWORD share);

// The error of an open of path that failed just now.
SystemError openError(const std::wstring& path);
