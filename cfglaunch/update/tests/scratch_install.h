// Update tests: a scratch installation (testutil.h). The sample
// installation is copied there with the test Quarn (quarn.sh) in place of its own,
// and the library, the engine, the converter, the extension library, the
// probe and cfgupdate are put in packages/kor/orvane/config/vell/bin, six
// levels below the root, where the catalogue finds its installation from
// the library's place. Applications are copied into apps/.
#pragma once

#include <string>
#include <vector>

#include "support.h"

class ScratchInstall : public testutil::ScratchInstallation {
public:
    ScratchInstall();
    // Copies examples/apps/<sample> into apps/ and returns the copy's path.
    std::string app(const std::string &sample) const;
    // Writes apps/<name> and returns its path.
    std::string app(const std::string &name, const std::string &text) const;
    // Runs the probe or cfgupdate of the installation (bounded wait).
    testutil::Result probe(const std::vector<std::string> &args) const;
    testutil::Result cfgupdate(const std::vector<std::string> &args) const;
    // The files of the sample installation's seed folder and their bytes.
    static std::vector<std::pair<std::string, std::string>> sampleSeeds();

    fs::path bin, seeds, apps;

private:
    testutil::Result runHere(const std::string &program, const std::vector<std::string> &args) const;
};

// The files in the temporary folder `temp` that the code under test left
// there (the tests' own scratch folders made there too are not counted).
std::vector<std::string> leftovers(const fs::path &temp);

// The sample installation and applications of the source tree.
extern const fs::path kExamples;
