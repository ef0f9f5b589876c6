// Converter tests of the platform section: loading texts into the converter's
// engine, memory script streams, captured standard output.
#include "platform_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "cdb.h"

using namespace cdbconv;

// Gives the platform tests their surroundings: a database text made of GBL fields, an engine
// loaded with it, a script stream in memory and captured standard output. A test builds the text
// with gblText and keeps a LoadedApplication alive while the tested code looks fields up, because
// its destructor shuts the engine down.
std::string gblText(std::initializer_list<const char *> fields) {
    if (fields.size() == 0) return "type MEM {\n    global NOHEAPS :: 0\n}\n";
    std::string text = "type GBL {\n";
    for (const char *field : fields) text += std::string("    global ") + field + "\n";
    return text + "}\n";
}

LoadedApplication::LoadedApplication(const std::string &text) {
    char name[] = "/tmp/cdbconv-app-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed to the
    // file before CDB_namedLoad opens it.
    std::ofstream(name, std::ios::binary) << text;
    CDB_init();
    loaded_ = CDB_namedLoad(name) == CDB_OK;
    unlink(name);
}

LoadedApplication::~LoadedApplication() { CDB_exit(); }

ScriptCapture::ScriptCapture() : file_(open_memstream(&buffer_, &size_)), stream_(file_) {
    if (file_ == nullptr) throw std::runtime_error("open_memstream failed");
}

ScriptCapture::~ScriptCapture() {
    // Closing may still write to the buffer, so it has to come before the free.
    std::fclose(file_);
    std::free(buffer_);
}

std::string ScriptCapture::text() {
    // The buffer pointer and size are current only after a flush.
    std::fflush(file_);
    return std::string(buffer_, size_);
}

std::string printedBy(const std::function<void()> &body) {
    // Sends out text printed earlier, which would otherwise turn up in the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

void startConversion(Conversion &conv, const char *seedName) {
    std::snprintf(conv.seedName, sizeof conv.seedName, "%s", seedName);
    conv.root = "/prod/";
}
