/* User-interface library: Extension, the extension module manager. It finds
 * the extension modules registered for the processor families, tells which
 * modules a database holds, adds a module to a database file or removes it,
 * and carries a database's modules across an update of its seed (taken out
 * before, put back after). The work on files is done by the extension
 * library libecd.so; every call to it is bracketed by ECD_init / ECD_exit.
 *
 * Registered modules: HKEY_LOCAL_MACHINE\SOFTWARE\PARVO\Trellon\<family>\
 * Extensions\<vendor>\<module>, with the text values "ModFileName" and
 * "ModDescription" (read access only).
 *
 * Temporary files are made beside the application of a running update (else
 * in $TMPDIR, else /tmp) and removed by the operation that made them (or an
 * interruption), except the result files handed to the caller, which the
 * caller takes over. Failures are shown in message boxes
 * titled "Config" (error icon, except where noted) and returned as result
 * codes. Included through CfgLaunch.h. */
#ifndef CFGLAUNCH_EXTENSION_H
#define CFGLAUNCH_EXTENSION_H

#include <memory>
#include <vector>

#include "../CfgLaunch.h"

/* A module present in a database, as the extension library lists it (the
 * same declaration stands in ecd.h). */
#ifndef ECD_OBJ_DECLARED
#define ECD_OBJ_DECLARED
extern "C" {
typedef struct ECD_Obj {
    struct ECD_Obj *next;   /* the next module, null after the last */
    char *name;             /* the module's name */
    char *version;          /* its version text ("" when the database names none) */
} ECD_Obj;
}
#endif

/* One registered module. */
struct CFGLAUNCH_API ECD_ModInfo {
    CString moduleName;    /* the registry key name of the module */
    CString family;        /* the family it was found under ("VQ900K95XX", ...) */
    CString moduleFile;    /* value "ModFileName" (backslashes turned into "/") */
    CString vendor;        /* the registry key name of the vendor */
    CString version;       /* the module file's version (ECD_getVersion) */
    CString description;   /* value "ModDescription", empty when absent */
    unsigned long long fileTime = 0;   /* last write of the module file: 100 ns units since 1601-01-01 UTC */
};

/* The registered modules in the order found; read-only for callers. */
typedef std::vector<ECD_ModInfo> ECD_ModInfoList;

namespace cfgupd {
struct ReferenceRecord;
}

class CFGLAUNCH_API Extension {
public:
    /* Result codes (besides these, the status of the extension library or
     * engine call that failed). */
    enum {
        kOk = 0,
        kAddTempFailed = 1,        /* AddExtensionModule: no temporary file */
        kRemTempFailed = 2,        /* RemExtensionModule: no temporary file */
        kPreTempFailed = 3,        /* PreSeedUpdate: no temporary file */
        kInheritTempFailed = 4,    /* the inheritance step: no temporary file */
        kNotLoaded = 5,            /* the updated database does not load */
        kInheritFailed = 6,        /* the inheritance step failed */
        kNameUsed = 7              /* the name is already used in the database */
    };

    Extension();
    /* Frees the lists; removes the module data of a PreSeedUpdate that no
     * PostSeedUpdate took. */
    ~Extension();
    Extension(const Extension &) = delete;
    Extension &operator=(const Extension &) = delete;

    /* Fills the add list afresh from the registry: for each family of the
     * catalogue, each vendor and module key with "ModFileName" whose file is
     * a valid module file (another key is left out). */
    void FindXmodsToAdd();
    const ECD_ModInfoList &GetListAddXmods() const;
    /* 1 when the add list is not empty. */
    int IsXmodAddingAvailable() const;

    /* Reads the modules of the engine's current database (ECD_xmods) into
     * the removal list; on failure the list read before stays. The status. */
    long UpdateXmodRemList();
    /* The removal list (null when empty or never read); owned here. */
    ECD_Obj *GetListRemXmods() const;
    /* 1 when the removal list holds a module. */
    int IsXmodRemovingAvailable() const;

    /* The seed database the inheritance step merges a module into. */
    void SetSeedPath(const char *seed);

    /* Adds module `name` from `moduleFile` to the database file `target`
     * into a new temporary file, whose name `result` receives. The current
     * database must not use the name (else "The module cannot be added. An
     * object or module with the same name already exists.", no icon, 7).
     * With `inherit`, the module is first merged into the seed database,
     * loaded and saved by the engine and taken out again, so that values
     * the module takes from the seed are filled in (the current database is
     * then that merged seed). 0, 1, 6, 7 or the status of ECD_add. */
    long AddExtensionModule(const char *name, const char *moduleFile, const char *target, CString &result,
                            int inherit);
    /* Writes `database` without module `name` to a new temporary file,
     * whose name `result` receives, and appends the module to the module
     * data file `moduleData`. 0, 2 or the status of ECD_rem. */
    long RemExtensionModule(const char *name, const char *database, CString &result, const char *moduleData);

    /* Takes every module of the removal list out of `oldDatabase` into
     * `newDatabase` (written), keeping them in a module data file of its
     * own, and notes what the modules refer to in `oldDatabase` (which
     * becomes the engine's current database). On failure `newDatabase` is
     * deleted. 0, 3 or the status of ECD_rem. */
    long PreSeedUpdate(const char *oldDatabase, const char *newDatabase);
    /* After a successful PreSeedUpdate: loads `updatedDatabase`, adds every
     * module that PreSeedUpdate took out back into a new temporary file,
     * checks that it loads, and gives its name in `result`. A reference of
     * a module to an object the update renamed or merged (a segment) is
     * pointed at the object that took its place; one that cannot be kept
     * is named in a warning ("PostSeedUpdate: ... nil now: OWNER.FIELD
     * (OBJECT), ..."). The module data file is removed. 0, 5, or the status
     * of the step that failed. */
    long PostSeedUpdate(const char *updatedDatabase, CString &result);

private:
    long CdbInheritance(const char *name, const char *moduleFile);

    ECD_ModInfoList addList_;
    ECD_Obj *removalList_ = nullptr;
    CString savedModuleFile_;
    CString inheritedModuleFile_;
    CString seedDatabase_;
    CString inheritSeedCopy_;
    std::unique_ptr<cfgupd::ReferenceRecord> references_;  // what the modules referred to before the update
};

#endif
