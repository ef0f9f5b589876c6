// User-interface library: Extension, the extension module manager (see
// Extension.h). Adds and removes modules through libecd.so, loads and saves
// through the engine (libcdb.so), and makes its temporary files through
// files.h; the registered modules are read in xmodlist.cpp.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "boxes.h"
#include "cdb.h"
#include "ecd.h"
#include "files.h"
#include "references.h"

using cfgupd::ErrorBox;
using cfgupd::Format;
using cfgupd::PlainBox;
using cfgupd::RemoveFile;

namespace {

// One bracket of the extension library: every call stands in one.
struct EcdCall {
    EcdCall() { ECD_init(); }
    ~EcdCall() { ECD_exit(); }
    EcdCall(const EcdCall &) = delete;
    EcdCall &operator=(const EcdCall &) = delete;
};

void removeAndForget(CString &file) {
    RemoveFile(file.str());
    file.Empty();
}

}  // namespace

Extension::Extension() = default;

Extension::~Extension() {
    EcdCall ecd;
    ECD_clean(&removalList_);
    // Module data no PostSeedUpdate took: what it holds is still in the
    // database it came from.
    RemoveFile(savedModuleFile_.str());
}

const ECD_ModInfoList &Extension::GetListAddXmods() const { return addList_; }

int Extension::IsXmodAddingAvailable() const { return addList_.empty() ? 0 : 1; }

long Extension::UpdateXmodRemList() {
    EcdCall ecd;
    ECD_Obj *list = nullptr;
    long status = ECD_xmods(&list);
    if (status == ECD_OK) {
        ECD_clean(&removalList_);
        removalList_ = list;
    } else {
        ECD_clean(&list);
    }
    return status;
}

ECD_Obj *Extension::GetListRemXmods() const { return removalList_; }

int Extension::IsXmodRemovingAvailable() const { return removalList_ ? 1 : 0; }

void Extension::SetSeedPath(const char *seed) { seedDatabase_ = seed; }

long Extension::AddExtensionModule(const char *name, const char *moduleFile, const char *target, CString &result,
                                   int inherit) {
    CDB_Elem existing{};
    if (CDB_find(name, nullptr, &existing) != CDB_NOTFOUND) {
        PlainBox("The module cannot be added. An object or module with the same name already exists.");
        return kNameUsed;
    }
    const char *toAdd = moduleFile;
    if (inherit) {
        long status = CdbInheritance(name, moduleFile);
        removeAndForget(inheritSeedCopy_);
        if (status != 0) {
            removeAndForget(inheritedModuleFile_);
            return kInheritFailed;
        }
        toAdd = inheritedModuleFile_;
    }
    std::string temp = cfgupd::MakeTempFile();
    if (temp.empty()) {
        ErrorBox("AddExtensionModule: Failed to allocate temporary file");
        if (inherit) removeAndForget(inheritedModuleFile_);
        return kAddTempFailed;
    }
    long status;
    {
        EcdCall ecd;
        status = ECD_add(name, target, toAdd, temp.c_str());
    }
    if (inherit) removeAndForget(inheritedModuleFile_);
    if (status != ECD_OK) {
        ErrorBox(Format("ECD_add failed. Error code: %ld.", status));
        RemoveFile(temp);
        return status;
    }
    result = temp;
    return kOk;
}

// Merges the module into a copy of the seed, lets the engine load and save
// the copy (which fills in the values the module takes from the seed) and
// takes the module out again into inheritedModuleFile_.
long Extension::CdbInheritance(const char *name, const char *moduleFile) {
    inheritSeedCopy_ = cfgupd::MakeTempFile();
    if (inheritSeedCopy_.IsEmpty()) {
        ErrorBox("CdbInheritance: Failed to allocate a temporary file");
        return kInheritTempFailed;
    }
    {
        EcdCall ecd;
        if (long status = ECD_add(name, seedDatabase_, moduleFile, inheritSeedCopy_); status != ECD_OK) {
            ErrorBox(Format("CdbInheritance: ECD_add failed. Error code %ld.", status));
            return status;
        }
    }
    if (long status = CDB_namedLoad(inheritSeedCopy_); status != CDB_OK) {
        ErrorBox("CdbInheritance: Failed at load stage.");
        return status;
    }
    if (long status = CDB_namedSave(inheritSeedCopy_); status != CDB_OK) {
        ErrorBox("CdbInheritance: Failed at save stage.");
        return status;
    }
    inheritedModuleFile_ = cfgupd::MakeTempFile();
    if (inheritedModuleFile_.IsEmpty()) {
        ErrorBox("CdbInheritance: Failed to allocate a temporary file");
        return kInheritTempFailed;
    }
    EcdCall ecd;
    if (long status = ECD_rem(name, inheritSeedCopy_, inheritSeedCopy_, inheritedModuleFile_); status != ECD_OK) {
        ErrorBox(Format("CdbInheritance: ECD_rem failed. Error code %ld.", status));
        return status;
    }
    return kOk;
}

long Extension::RemExtensionModule(const char *name, const char *database, CString &result,
                                   const char *moduleData) {
    std::string temp = cfgupd::MakeTempFile();
    if (temp.empty()) {
        ErrorBox("RemExtensionModule: Failed to allocate temporary file");
        return kRemTempFailed;
    }
    long status;
    {
        EcdCall ecd;
        status = ECD_rem(name, database, temp.c_str(), moduleData);
    }
    if (status != ECD_OK) {
        ErrorBox(Format("ECD_rem failed. Error code: %ld.", status));
        RemoveFile(temp);
        return status;
    }
    result = temp;
    return kOk;
}

long Extension::PreSeedUpdate(const char *oldDatabase, const char *newDatabase) {
    std::string data = cfgupd::MakeTempFile();
    if (data.empty()) {
        ErrorBox("PreSeedUpdate: Failed to allocate temporary file");
        return kPreTempFailed;
    }
    // What the modules refer to, to follow the update's renames afterwards.
    references_.reset();
    if (removalList_ && oldDatabase && CDB_namedLoad(oldDatabase) == CDB_OK) {
        std::vector<std::string> names;
        for (ECD_Obj *module = removalList_; module; module = module->next) names.push_back(module->name);
        references_ = std::make_unique<cfgupd::ReferenceRecord>(cfgupd::RecordModuleReferences(names));
    }
    long status = ECD_OK;
    {
        EcdCall ecd;
        const char *input = oldDatabase;
        for (ECD_Obj *module = removalList_; module; module = module->next) {
            status = ECD_rem(module->name, input, newDatabase, data.c_str());
            if (status != ECD_OK) {
                ErrorBox(Format("PreSeedUpdate: ECD_rem failed for module %s. Error code: %ld", module->name, status));
                break;
            }
            input = newDatabase;
        }
    }
    if (status != ECD_OK) {
        RemoveFile(newDatabase ? newDatabase : "");
        RemoveFile(data);
        return status;
    }
    RemoveFile(savedModuleFile_.str());
    savedModuleFile_.Empty();
    // With nothing to take out nothing was written into it: it goes now,
    // rather than leave a name that may stand for another file later.
    if (removalList_) savedModuleFile_ = data;
    else RemoveFile(data);
    return kOk;
}

long Extension::PostSeedUpdate(const char *updatedDatabase, CString &result) {
    result.Empty();
    if (CDB_namedLoad(updatedDatabase) != CDB_OK) {
        PlainBox("PostSeedUpdate: Could not load updated seed modules.");
        return kNotLoaded;
    }
    // Every module PreSeedUpdate took out goes back, one after the other:
    // each step adds one module to the result of the step before.
    long status = kOk;
    CString current = updatedDatabase;
    bool intermediate = false;
    for (ECD_Obj *module = removalList_; module; module = module->next) {
        CString next;
        status = AddExtensionModule(module->name, savedModuleFile_, current, next, 0);
        if (intermediate) RemoveFile(current.str());
        if (status != kOk) {
            ErrorBox(Format("PostSeedUpdate: AddExtensionModule failed. Error code: %ld", status));
            break;
        }
        current = next;
        intermediate = true;
    }
    // The result replaces the user's database: it must load first.
    if (status == kOk && intermediate) {
        int loaded = CDB_namedLoad(current);
        if (loaded == CDB_OK && references_) {
            // The modules' references follow the objects the update renamed;
            // the database saved with them must load too.
            bool changed = false;
            std::vector<std::string> lost = cfgupd::FollowRenames(*references_, changed);
            if (changed && (loaded = CDB_namedSave(current)) == CDB_OK) loaded = CDB_namedLoad(current);
            if (loaded == CDB_OK && !lost.empty()) {
                std::string names;
                for (const std::string &each : lost) names += (names.empty() ? "" : ", ") + each;
                cfgui::MessageBox(nullptr,
                                  ("PostSeedUpdate: The extension modules refer to objects the update removed, with "
                                   "nothing in their place; these references are nil now: " +
                                   names + ".")
                                      .c_str(),
                                  nullptr, cfgui::MB_OK | cfgui::MB_ICONWARNING);
            }
        }
        if (loaded != CDB_OK) {
            ErrorBox(Format("PostSeedUpdate: The database with the extension modules put back does not load. "
                            "Error code: %d",
                            loaded));
            RemoveFile(current.str());
            status = loaded;
        } else {
            result = current;
        }
    }
    references_.reset();
    removeAndForget(savedModuleFile_);
    return status;
}
