// Converter tests of the PKB generator: a database loaded into the
// converter's own engine from a text, streams whose text can be read back,
// and the generator's files in a scratch folder.
#pragma once

#include <cstdio>
#include <string>

#include "cdb.h"
#include "text_stream.h"

// The text of tests/fixtures/pkb/NAME.
std::string pkbFixture(const std::string &name);

// The converter's engine started with `text` loaded, for the length of a test.
class PkbDb {
public:
    explicit PkbDb(const std::string &text);
    ~PkbDb();
    bool loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

// A module or instance of the loaded database (a failed look-up fails the test).
CDB_Elem pkbElem(const char *name);

// A text output stream over a temporary file.
struct PkbCapture {
    PkbCapture();
    ~PkbCapture();
    std::string text();
    FILE *file;
    cdbconv::TextStream stream;
};

// What one run of writePkbSources left: its status and the two files
// ("" for a file that is not there).
struct PkbRun {
    int status = 0;
    bool hasC = false, hasH = false;
    std::string c, h;
};

// Loads `cdbText` and writes the PKB sources of `application` (a path in
// `folder`, or a name without folder, which is then taken in `folder` as the
// current directory, in a child process) for configuration "appcfg".
// writePkbSources for the configuration "appcfg", then the sources put
// in place as a conversion's commit puts them: the status of the first that
// fails.
int writePkbSourcesInPlace(const char *application);

PkbRun pkbGenerate(const std::string &cdbText, const std::string &folder,
                   const std::string &application = "app.cdb");
