// Help registration control, registry classes (TLXRegistry): plug-in
// descriptions for the IDE's registry hive, their validation as typed errors
// with fixed texts, and writing them under HKEY_LOCAL_MACHINE. Touches the
// registry (orvreg.h) and nothing else.
#ifndef ORVANEHELP_TLX_REGISTRY_H
#define ORVANEHELP_TLX_REGISTRY_H

#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "orvreg.h"

namespace TLXRegistry {

// ---- errors: each carries one message text ----

class CError : public std::exception {
public:
    explicit CError(std::string message) : message_(std::move(message)) {}
    virtual const std::string &GetMessageText() const { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Inconsistent combinations of fields.
class CLogicError : public CError {
public:
    using CError::CError;
};

// A field with a bad value.
class CInvalidParamError : public CLogicError {
public:
    using CLogicError::CLogicError;
    // "Invalid parameter(s) : <label> is not in CLSID format !"
    static CInvalidParamError NotClsid(const std::string &label);
};

// A required field that is empty: "... : <label> cannot be empty !".
class CEmptyParamError : public CInvalidParamError {
public:
    explicit CEmptyParamError(const std::string &label);
};

// A field with a forbidden character:
// "... : <label> cannot contain any of the charachters : <characters>".
class CSpecialCharsError : public CInvalidParamError {
public:
    CSpecialCharsError(const std::string &label, const std::string &characters);
};

// Failures of the environment.
class CRuntimeError : public CError {
public:
    using CError::CError;
};

// A registry key that cannot be created or written:
// "Cannot access the registry key : <key path>".
class CKeyAccessDenied : public CRuntimeError {
public:
    explicit CKeyAccessDenied(const std::string &keyPath);
};

// ---- the parts of a plug-in description ----

// Separator codes of menus, toolbars and submenus.
enum { kSeparatorNone = 0, kSeparatorBefore = 1, kSeparatorAfter = 2, kSeparatorBoth = 3 };

struct GroupInfo {
    std::string displayName, groupName, groupDescription, sku;  // all required
};

struct TaskInfo {
    int kind = 0;  // 0 task, 1 CPU and task
    std::string osName, osVersion;
    bool present = false;
};

struct MenuInfo {
    std::string menuItem, menuDescription, beforeItem, afterItem;
    int separator = kSeparatorNone;
    bool present = false;
};

struct ToolbarInfo {
    std::string toolbarGroup, toolbarDescription, tooltip;
    int bitmapId = 0;
    std::string resourceFile;
    int toolbarIndex = 0;
    int separator = kSeparatorNone;
    bool present = false;
};

struct SubmenuInfo {
    std::string name, before, after;
    int separator = kSeparatorNone;
};

struct HelpInfo {
    std::string helpFile;
    int helpId = 0;
    std::string contentsFile, indexFile, indexTitle, otherFiles;
    bool present = false;
};

// Initial states of a command.
enum { kStateNone = 0, kStateDisabled = 1, kStateChecked = 2, kStateDisabledChecked = 3 };

struct CommandInfo {
    std::string commandClsid;
    int commandId = 0;
    int initialState = kStateNone;
    bool autoRun = false;
    bool present = false;
};

// ---- the values written under one plug-in key ----

class RegistryValueSet {
public:
    static constexpr int kTextSlots = 50;
    static constexpr int kNumberSlots = 7;
    static constexpr int kMaxSubmenus = 6;  // four text slots each, from slot 26

    enum TextSlot {
        kClsid, kTaskType, kOsName, kOsVersion, kCommandGroup, kInitialState, kAutoRun,
        kResourceFile, kMenuItem, kMenuDescription, kBeforeMenuItem, kAfterMenuItem,
        kMenuSeparator, kToolbarGroup, kToolTipString, kToolbarSeparator, kHelpFile,
        kHelpIndexFile, kHelpContentFile, kHelpIndexTitle, kHelpOtherFiles, kGroupName,
        kGroupDescription, kDisplayName, kSku, kType, kFirstSubmenu
    };
    enum SubmenuPart { kSubmenuName, kSubmenuBefore, kSubmenuAfter, kSubmenuSeparator };
    enum NumberSlot {
        kCommandId, kWindowIconId, kToolbarBitmapId, kToolbarIndex, kHelpId, kAutoRunNumber,
        kVersion
    };

    // The text slot of part `part` of submenu n (1 to kMaxSubmenus).
    static int SubmenuSlot(int n, SubmenuPart part);
    // The registry value names of the slots.
    static std::string TextValueName(int slot);
    static const char *NumberValueName(int slot);

    // Fill a slot and mark it set; a slot out of range is ignored.
    void SetText(int slot, const std::string &text);
    void SetNumber(int slot, DWORD value);

    // Writes every set slot under `key`, text slots in number order, then
    // number slots; the first failing write's status, else ERROR_SUCCESS.
    LONG WriteTo(HKEY key) const;

private:
    struct TextEntry {
        std::string text;
        bool set = false;
    };
    struct NumberEntry {
        DWORD value = 0;
        bool set = false;
    };
    TextEntry texts_[kTextSlots];
    NumberEntry numbers_[kNumberSlots];
};

// ---- plug-in descriptions ----

// Plug-in kind subkeys of the IDE's hive ("ActiveX Tools\" and
// "Server Tools\" belong to kinds this control does not write).
extern const char *const kCommandToolsKind;
extern const char *const kActiveXToolsKind;
extern const char *const kServerToolsKind;

// The IDE's hive under HKEY_LOCAL_MACHINE, with its trailing "\".
extern const char *const kTrellonKey;

// A plug-in description and its (un)registration. The fields are filled by
// the caller; Register checks them and writes or removes the plug-in keys.
class PluginRegistration {
public:
    virtual ~PluginRegistration() = default;

    std::string keyName;   // no "\"
    std::string clsid;     // CLSID form
    std::string families;  // names separated by ";", or "*" for all
    GroupInfo group;
    TaskInfo task;
    MenuInfo menu;
    ToolbarInfo toolbar;
    std::vector<SubmenuInfo> submenus;  // at most 6
    HelpInfo help;
    int formatMajor = 1, formatMinor = 41;  // the version subkey "1.41"

    // Registers (flag set) or unregisters the plug-in: 1 on success, 0 on
    // failure with the error's message in errorText. Keys written before a
    // failure stay.
    int Register(bool registerIt, std::string &errorText);

    // The checks of Register without changing the registry: computes the key
    // lists and collects the values, raising the first failing check's error.
    void Validate();

    // Computes the key lists from key name, families and kind.
    void ComputeKeyPaths();
    const std::vector<std::string> &KeysToWrite() const { return keysToWrite_; }
    const std::vector<std::string> &KeysToDelete() const { return keysToDelete_; }

    // The format version text ("%d.%d"); "1.0" adds no subkey.
    std::string VersionText() const;

    // Fills `values` from the description, checking as it goes.
    virtual void CollectValues(RegistryValueSet &values) const;
    // The kind subkey, with its trailing "\".
    virtual const char *PluginKind() const = 0;

private:
    void WriteKey(const std::string &path, const RegistryValueSet &values) const;
    std::vector<std::string> keysToWrite_, keysToDelete_;
};

// A command tool: a plug-in with a command ("Command Tools\").
class CommandToolRegistration : public PluginRegistration {
public:
    CommandInfo command;

    void CollectValues(RegistryValueSet &values) const override;
    const char *PluginKind() const override { return kCommandToolsKind; }
};

// ---- helpers ----

// Whether text is in CLSID form: a braced GUID, or a ProgID registered under
// HKEY_CLASSES_ROOT whose CLSID is one.
bool IsClsidForm(const std::string &text);

// The local time of `when` as "%#m-%#d-%#Y %#H:%#M:%#S" (no leading zeros),
// or "" when it cannot be converted.
std::string FormatInstallTime(time_t when);

// Sets "LastComponentInstalledOn" of the IDE's hive to the current time.
void StampInstallTime();

}  // namespace TLXRegistry

#endif
