// User-interface library, update part: what keeps an update from losing the
// application (internal). Over the converter's journal beside the
// application (conversion_journal.h): the update claims it before the
// conversion, judges the outcome after it, and puts the application back
// from its backup when the update fails or is interrupted; the next update
// finishes or rolls back one that was killed.
#pragma once

#include <string>

namespace cfgupd {

// One update's hold on the conversion journal. While it lives, SIGINT,
// SIGTERM and SIGHUP put the application back (once armed) before the
// process ends.
class UpdateJournal {
public:
    explicit UpdateJournal(const std::string &application);
    ~UpdateJournal();   // an unfinished claim is removed
    UpdateJournal(const UpdateJournal &) = delete;
    UpdateJournal &operator=(const UpdateJournal &) = delete;

    // Claims the journal before the converter runs (it then keeps it).
    void Claim();
    // Reads what the conversion recorded (its backup and script), once it
    // succeeded; an interruption from here on puts the application back.
    void Arm();
    // What the converter found Quarn left under the application's name:
    // 0 a database that loads, else kNoNewDatabase after saying what is
    // missing (once armed; unarmed, only whether a file is there counts).
    long NewDatabase() const;
    // Whether Quarn left a file under the application's name (once armed).
    bool QuarnWroteDatabase() const;
    // Ends the update: status 0 removes the journal (the new database
    // stands); any other status puts the application back from its backup,
    // removes the script and says so in a box that names the backup.
    void Finish(long status);

private:
    std::string application_;
    int slot_ = -1;
};

// Before an update of `application` is considered: a killed earlier update
// is finished (its new database loads and holds every extension module the
// original had: the journal goes) or rolled back (the application back under
// its own name), and working copies of killed runs beside it are removed.
void RecoverInterruptedUpdate(const std::string &application);

}  // namespace cfgupd
