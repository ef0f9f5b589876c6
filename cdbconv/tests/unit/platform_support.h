// Converter tests of device identification and the platform section: an
// application's GBL loaded into the converter's own engine, a script stream
// whose text can be read back, and standard output captured around a call.
#pragma once

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include "conversion.h"
#include "text_stream.h"

// "type GBL { ... }" with one global field per entry ("CHIPTYPE :: \"8977\"");
// no entries gives a database without GBL.
std::string gblText(std::initializer_list<const char *> fields);

// The converter's engine started with `text` loaded, for the length of a test.
class LoadedApplication {
public:
    explicit LoadedApplication(const std::string &text);
    ~LoadedApplication();
    LoadedApplication(const LoadedApplication &) = delete;
    LoadedApplication &operator=(const LoadedApplication &) = delete;
    bool loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

// A script stream over a memory buffer.
class ScriptCapture {
public:
    ScriptCapture();
    ~ScriptCapture();
    ScriptCapture(const ScriptCapture &) = delete;
    ScriptCapture &operator=(const ScriptCapture &) = delete;
    cdbconv::TextStream &stream() { return stream_; }
    std::string text();

private:
    char *buffer_ = nullptr;
    size_t size_ = 0;
    FILE *file_;
    cdbconv::TextStream stream_;
};

// What `body` printed to standard output.
std::string printedBy(const std::function<void()> &body);

// A conversion of `seedName` with the installation root "/prod/".
void startConversion(cdbconv::Conversion &conv, const char *seedName);
