// User-interface library, update part: the update's hold on the conversion
// journal (update_journal.h). Reads databases through the engine
// (libcdb.so) and the extension library; renames the backup back and
// removes the script and the journal, beside the application only.
#include "update_journal.h"

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "boxes.h"
#include "cdb.h"
#include "conversion_journal.h"
#include "ecd.h"
#include "files.h"
#include "orvfile.h"
#include "paths.h"
#include "uiservices.h"

namespace cfgupd {
namespace {

// One update runs at a time (the converter is not re-entrant): its journal
// lives here, where the interruption handler finds it.
convjournal::Journal gJournal;
volatile sig_atomic_t gArmed = 0;
char gClaimPath[PATH_MAX];

// At any moment of the update, what the journal records is undone (the
// converter undoes its own steps first).
void onInterrupt(void *) {
    if (gClaimPath[0] != '\0') convjournal::RollBackRecorded(gClaimPath);
}

// The extension modules of the database at `path` (none when it does not load).
std::vector<std::string> modulesOf(const std::string &path) {
    std::vector<std::string> names;
    CDB_exit();
    CDB_init();
    if (CDB_namedLoad(path.c_str()) != CDB_OK) return names;
    ECD_init();
    ECD_Obj *list = nullptr;
    if (ECD_xmods(&list) == ECD_OK)
        for (ECD_Obj *module = list; module; module = module->next) names.push_back(module->name);
    ECD_clean(&list);
    ECD_exit();
    return names;
}

// A killed update finished when its new database loads and holds every
// extension module the original (the backup) had.
bool updateFinished(const char *application, void *data) {
    const auto *journal = static_cast<const convjournal::Journal *>(data);
    std::vector<std::string> modules = modulesOf(journal->backup);
    CDB_exit();
    CDB_init();
    if (CDB_namedLoad(application) != CDB_OK) return false;
    for (const std::string &name : modules) {
        CDB_Elem found{};
        if (CDB_find(name.c_str(), nullptr, &found) != CDB_OK) return false;
    }
    return true;
}

}  // namespace

UpdateJournal::UpdateJournal(const std::string &application) : application_(application) {
    std::string claim = convjournal::PathFor(application);
    gArmed = 0;
    gClaimPath[0] = '\0';
    if (claim.size() < sizeof gClaimPath) std::memcpy(gClaimPath, claim.c_str(), claim.size() + 1);
    slot_ = orvplat::OnInterrupt(onInterrupt, nullptr);
}

UpdateJournal::~UpdateJournal() {
    orvplat::ForgetInterrupt(slot_);
    if (!gArmed) convjournal::RemoveClaim(gClaimPath);
    gArmed = 0;
    gClaimPath[0] = '\0';
}

void UpdateJournal::Claim() { convjournal::Claim(application_); }

void UpdateJournal::Arm() {
    if (convjournal::Read(application_, gJournal) && !convjournal::IsClaimOnly(gJournal)) gArmed = 1;
}

long UpdateJournal::NewDatabase() const {
    convjournal::Outcome outcome = gArmed ? gJournal.outcome : convjournal::Outcome::kUnknown;
    if (outcome == convjournal::Outcome::kUnknown) {
        struct stat info;
        outcome = stat(application_.c_str(), &info) == 0 ? convjournal::Outcome::kLoads
                                                           : convjournal::Outcome::kMissing;
    }
    if (outcome == convjournal::Outcome::kLoads) return 0;
    ErrorBox(outcome == convjournal::Outcome::kMissing
                 ? Format("Quarn wrote no new %s.", application_.c_str())
                 : Format("The %s that Quarn wrote does not load.", application_.c_str()));
    return Update::kNoNewDatabase;
}

bool UpdateJournal::QuarnWroteDatabase() const {
    if (gArmed && gJournal.outcome != convjournal::Outcome::kUnknown)
        return gJournal.outcome != convjournal::Outcome::kMissing;
    struct stat info;
    return stat(application_.c_str(), &info) == 0;
}

void UpdateJournal::Finish(long status) {
    if (!gArmed) return;
    if (status == 0) {
        convjournal::Remove(gJournal);
        gArmed = 0;
        return;
    }
    bool hadBackup = convjournal::HasBackup(gJournal);
    int error = convjournal::RollBack(gJournal);
    gArmed = 0;
    if (!hadBackup) return;
    std::string text =
        error == 0 ? Format("The update of %s did not finish. Its original database, saved as %s, is back under its "
                            "own name.",
                            application_.c_str(), gJournal.backup)
                   : Format("The update of %s did not finish. Its original database is saved as %s.\n%s",
                            application_.c_str(), gJournal.backup, std::strerror(error));
    cfgui::MessageBox(nullptr, text.c_str(), nullptr, cfgui::MB_OK | cfgui::MB_ICONWARNING);
}

void RecoverInterruptedUpdate(const std::string &application) {
    convjournal::Journal journal;
    int error = 0;
    // A Quarn that outlived its killed update is waited for: it may still
    // write the new database.
    convjournal::Recovery done = convjournal::Recover(application, updateFinished, &journal, journal, error);
    if (done == convjournal::Recovery::kRolledBack)
        cfgui::MessageBox(nullptr,
                          Format("An earlier update of %s did not finish. The application is back under its own "
                                 "name.",
                                 application.c_str())
                              .c_str(),
                          nullptr, cfgui::MB_OK | cfgui::MB_ICONWARNING);
    else if (done == convjournal::Recovery::kStuck)
        ErrorBox(Format("An earlier update of %s did not finish. Its original database is saved as %s.\n%s",
                        application.c_str(), journal.backup, std::strerror(error)));
    orvplat::RemoveStaleTemporaries(cfgpath::FolderOf(application).empty() ? "." : cfgpath::FolderOf(application));
}

}  // namespace cfgupd
