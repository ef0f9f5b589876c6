/* User-interface library: Update, the update of a legacy application
 * database to the installed seed. One object serves one application
 * database: construct it with the database's path, call IsUpdateRequired
 * (which fills what DoUpdate needs), then DoUpdate with the same path.
 *
 * The version line ("//#" line, read through CDB_getVersion) names the seed
 * the application was made from, its version and optionally the device
 * family. DoUpdate checks that the application loads, makes a scaled-down
 * copy of the new seed for an application without the task module TSK (a
 * working copy beside the application, deleted afterwards; the converter
 * is handed the installed seed's path, from which it takes only the
 * installation root), takes extension modules out (Extension), runs the
 * converter (UPD_cdbupd2 of libcdbconv.so, which writes the script, renames
 * the application database to a time-stamped backup and runs Quarn), puts
 * the modules back and turns the converter's status into a message. The
 * engine (libcdb.so) is used for the library's own database work; the
 * converter has an engine of its own.
 *
 * The update succeeds only when Quarn wrote a new database that loads, with
 * the extension modules back. Otherwise, and when the process is
 * interrupted (SIGINT, SIGTERM, SIGHUP), the application is put back under
 * its own name from its backup and the script is removed. Working copies
 * are made beside the application, never in $TMPDIR; a run that was killed
 * is finished or rolled back by the next IsUpdateRequired (through the
 * converter's journal beside the application).
 *
 * Messages go through the library's message boxes, caption "Config". A
 * failure after the converter renamed the application database names the
 * backup; no step deletes the application database or its backup.
 *
 * WriteReport, ours beside the system's operations, writes the migration
 * report of the last update (docs/report.md) for the IDE to show.
 * Included through CfgLaunch.h. */
#ifndef CFGLAUNCH_UPDATE_H
#define CFGLAUNCH_UPDATE_H

#include <string>
#include <vector>

#include "../CfgLaunch.h"
#include "Extension.h"

class CFGLAUNCH_API Update {
public:
    /* Result codes (besides 0 and the converter's statuses). */
    enum {
        kCannotOpen = 1,          /* the version line cannot be read */
        kNoVersion = 2,           /* the version line is empty */
        kNoSeeds = 3,             /* no seed folder is known for the family */
        kBadVersion = 4,          /* the version line has too few words */
        kErrorShown = 5,          /* IsUpdateRequired: an error was shown */
        kUpToDate = 6,            /* IsUpdateRequired: no update required */
        kRequired = 7,            /* IsUpdateRequired: update required */
        kNoDatabase = 8,          /* the application cannot be examined */
        kScaleDownFailed = 9,     /* the scaled-down seed copy could not be made */
        kNoModuleList = 11,       /* the extension module list cannot be read */
        kNoTempFile = 12,         /* no temporary file can be made */
        kDoesNotLoad = 13,        /* the application database does not load */
        kNotReplaced = 14,        /* the database with the modules put back could not replace the application */
        kNoNewDatabase = 15       /* Quarn wrote no new database that loads (the application is put back) */
    };

    Update(const char *appPath);
    ~Update();
    Update(const Update &) = delete;
    Update &operator=(const Update &) = delete;

    /* 5 after showing an error, 6 when the application's version is that
     * of the installed seed (or later), 7 when an update is required. */
    long IsUpdateRequired();
    /* Reads the application's version line: 0, 1, 2 or 4. */
    long FindFileVersion();
    /* The device family and the installed seed of the same name (once
     * IsUpdateRequired has run). */
    const char *GetDspName() const;
    const char *GetSeedPath() const;
    /* Updates the application database `path` (writable; the converter
     * turns its backslashes into "/"). 0 on success; otherwise the failing
     * step's code: 8, 9, 13 (the application), 11, 12 or an Extension code
     * (taking the extension modules out), the converter's status, the
     * status of putting the modules back (Extension, or 14), or 15 when
     * Quarn wrote no new database that loads. */
    long DoUpdate(char *path);
    /* Writes the migration report of the last DoUpdate into `path`: JSON
     * for a name ending in .json, a self-contained HTML page for .html (the
     * changes the conversion wrote, dropped and warned about, the extension
     * modules taken out and put back, the differences between the backup
     * and the new database). Before any DoUpdate it reports what
     * IsUpdateRequired found. Written whole; non-zero on success, 0 after
     * showing why it could not be written. */
    int WriteReport(const char *path);

private:
    long UpdateRequired();
    long FindSeedInfo();
    long FindSeedVersion();
    int IsDevelopmentCDBFile();
    long Updated(char *path);
    long ScaleDownToOrvane1(char *path);
    long PreUpdate(char *path, CString &input);
    long OrvaneUpdate(char *input);
    long PostUpdate();
    CString GetCdbconvErrorString(long status);

    std::string appPath_;             /* writable: handed to the converter */
    CString dspName_;
    CString seedFileName_;
    CString appVersion_;
    CString productSeedDir_;
    CString newSeedPath_;
    std::string converterSeedPath_;   /* writable: handed to the converter */
    std::string scaledSeedCopy_;      /* the scaled-down seed copy beside the application, or "" */
    CString newSeedVersion_;
    Extension extensions_;

    /* What the report of the last update says (report.cpp). */
    std::vector<std::string> boxTexts_;      /* every message shown since IsUpdateRequired */
    std::string conversionRecord_;           /* the converter's record, "" when it did not run */
    bool updateRan_ = false;
    bool upToDate_ = false;                  /* IsUpdateRequired found no update required */
    long updateStatus_ = 0;                  /* DoUpdate's result */
    long conversionStatus_ = 0;              /* the converter's, when it ran */
    size_t firstUpdateBox_ = 0;              /* the first of boxTexts_ that DoUpdate showed */
    bool quarnWroteDatabase_ = false;
    std::vector<std::string> modulesRemoved_, modulesRestored_;
};

#endif
