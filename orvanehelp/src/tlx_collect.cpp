// Help registration control, registry classes: collecting the values of a
// plug-in and of a command tool, with every check in its order (the first
// failing check raises its error and nothing more is checked).
#include <cstdio>

#include "tlx_registry.h"

namespace TLXRegistry {

namespace {

using Slots = RegistryValueSet;

// The value of a separator code; "" for none or an unknown code.
const char *SeparatorText(int separator) {
    switch (separator) {
    case kSeparatorBefore: return "before";
    case kSeparatorAfter: return "after";
    case kSeparatorBoth: return "before,after";
    default: return "";
    }
}

void SetSeparator(RegistryValueSet &values, int slot, int separator) {
    const char *text = SeparatorText(separator);
    // Without a separator text the slot stays unset, so no value is written, rather than an empty
    // one.
    if (*text) values.SetText(slot, text);
}

void SetIfGiven(RegistryValueSet &values, int slot, const std::string &text) {
    // Optional fields go through here: an empty text leaves its slot unset, and WriteTo writes set
    // slots only.
    if (!text.empty()) values.SetText(slot, text);
}

void RequireText(const std::string &text, const char *label) {
    if (text.empty()) throw CEmptyParamError(label);
}

void CollectGroup(const GroupInfo &group, RegistryValueSet &values) {
    // All four texts are checked before the first slot is filled, and the order of the checks
    // decides which error is reported when several fields are bad.
    RequireText(group.displayName, "Display Name");
    RequireText(group.groupName, "Group Name");
    RequireText(group.groupDescription, "Group Description");
    RequireText(group.sku, "SKU");
    // The emptiness check comes first, so an empty SKU is reported as empty. "PRO 6" and "PRO/6"
    // are both refused here, while "PRO-6" passes.
    if (group.sku.find_first_of(" /\\") != std::string::npos)
        throw CSpecialCharsError("SKU", "[ space, forward slash, back slash ]");
    values.SetText(Slots::kDisplayName, group.displayName);
    values.SetText(Slots::kGroupName, group.groupName);
    values.SetText(Slots::kGroupDescription, group.groupDescription);
    values.SetText(Slots::kSku, group.sku);
}

void CollectTask(const TaskInfo &task, RegistryValueSet &values) {
    if (!task.present) return;
    // A kind other than 0 or 1 raises no error; the task type is then left unset.
    if (task.kind == 0) values.SetText(Slots::kTaskType, "task");
    else if (task.kind == 1) values.SetText(Slots::kTaskType, "CPU,task");
    // The version has a meaning only together with a system name, so an osVersion given without an
    // osName is dropped silently.
    if (!task.osName.empty()) {
        values.SetText(Slots::kOsName, task.osName);
        SetIfGiven(values, Slots::kOsVersion, task.osVersion);
    }
}

void CollectMenu(const MenuInfo &menu, RegistryValueSet &values) {
    if (!menu.present) return;
    RequireText(menu.menuItem, "Menu Item");
    RequireText(menu.menuDescription, "Menu Description");
    // A menu item may name one neighbour or none, but not both. Submenus follow a different rule,
    // see CollectSubmenus.
    if (!menu.beforeItem.empty() && !menu.afterItem.empty())
        throw CInvalidParamError("Invalid parameter(s) : Before Menu and After Menu"
                                 "cannot be specified both at the same time !");
    values.SetText(Slots::kMenuItem, menu.menuItem);
    values.SetText(Slots::kMenuDescription, menu.menuDescription);
    SetIfGiven(values, Slots::kBeforeMenuItem, menu.beforeItem);
    SetIfGiven(values, Slots::kAfterMenuItem, menu.afterItem);
    SetSeparator(values, Slots::kMenuSeparator, menu.separator);
}

void CollectToolbar(const ToolbarInfo &toolbar, RegistryValueSet &values) {
    if (!toolbar.present) return;
    RequireText(toolbar.toolbarGroup, "Toolbar Group");
    RequireText(toolbar.toolbarDescription, "Toolbar Description");
    RequireText(toolbar.tooltip, "Tooltip");
    RequireText(toolbar.resourceFile, "Resource DLL Path");
    // 0 is the default of bitmapId and stands for "not given", so it is reported like an empty
    // text.
    if (toolbar.bitmapId == 0) throw CEmptyParamError("Bitmap Id");
    values.SetText(Slots::kToolbarGroup, toolbar.toolbarGroup);
    // The toolbar has no description slot of its own and shares the menu's. With both parts
    // present this overwrites the menu's text, which is why CollectValues afterwards insists that
    // the two descriptions are equal.
    values.SetText(Slots::kMenuDescription, toolbar.toolbarDescription);
    values.SetText(Slots::kToolTipString, toolbar.tooltip);
    values.SetText(Slots::kResourceFile, toolbar.resourceFile);
    SetSeparator(values, Slots::kToolbarSeparator, toolbar.separator);
    values.SetNumber(Slots::kToolbarBitmapId, static_cast<DWORD>(toolbar.bitmapId));
    // Index 0 means that no position was given and leaves the value out. It is not an error,
    // unlike a bitmap id of 0.
    if (toolbar.toolbarIndex != 0)
        values.SetNumber(Slots::kToolbarIndex, static_cast<DWORD>(toolbar.toolbarIndex));
}

void CollectSubmenus(const std::vector<SubmenuInfo> &submenus, RegistryValueSet &values) {
    // Six submenus of four slots from slot 26 fill slots 26 to 49, exactly up to kTextSlots (50).
    // A seventh would have no slots, so the count is checked before any is filled; raising
    // kMaxSubmenus needs a larger kTextSlots too.
    if (submenus.size() > static_cast<size_t>(Slots::kMaxSubmenus)) {
        char text[80];
        std::snprintf(text, sizeof text, "The maximum sub munus level in this version is %d",
                      Slots::kMaxSubmenus);
        throw CLogicError(text);
    }
    // Submenu numbers start at 1, as SubmenuSlot expects, so the first element of the vector is
    // submenu 1.
    int n = 1;
    for (const SubmenuInfo &submenu : submenus) {
        RequireText(submenu.name, "Submenu Name");
        // At least one neighbour is required, and both may be given, in which case both are
        // written.
        if (submenu.before.empty() && submenu.after.empty())
            throw CInvalidParamError("Invalid parameter(s) : Sunbmenu Before and Submenu After"
                                     "cannot be empty at the same time !");
        values.SetText(Slots::SubmenuSlot(n, Slots::kSubmenuName), submenu.name);
        SetIfGiven(values, Slots::SubmenuSlot(n, Slots::kSubmenuBefore), submenu.before);
        SetIfGiven(values, Slots::SubmenuSlot(n, Slots::kSubmenuAfter), submenu.after);
        SetSeparator(values, Slots::SubmenuSlot(n, Slots::kSubmenuSeparator), submenu.separator);
        ++n;
    }
}

void CollectHelp(const HelpInfo &help, RegistryValueSet &values) {
    if (!help.present) return;
    RequireText(help.helpFile, "Help Path");
    // Index file and index title go together: both or neither. Each of the two one-sided cases has
    // its own message, so after these checks it is enough to test indexFile below.
    if (!help.indexFile.empty() && help.indexTitle.empty())
        throw CLogicError("If you specify Help Index Path you must spacify Help Index Title !");
    if (help.indexFile.empty() && !help.indexTitle.empty())
        throw CLogicError("If you specify Help Index Title you must spacify Help Index Path !");
    values.SetText(Slots::kHelpFile, help.helpFile);
    // The help id is written even when it is 0, unlike the toolbar index.
    values.SetNumber(Slots::kHelpId, static_cast<DWORD>(help.helpId));
    SetIfGiven(values, Slots::kHelpContentFile, help.contentsFile);
    if (!help.indexFile.empty()) {
        values.SetText(Slots::kHelpIndexFile, help.indexFile);
        values.SetText(Slots::kHelpIndexTitle, help.indexTitle);
    }
    SetIfGiven(values, Slots::kHelpOtherFiles, help.otherFiles);
}

}  // namespace

void PluginRegistration::CollectValues(RegistryValueSet &values) const {
    // The order of the calls is the order in which errors are reported. A check that throws leaves
    // `values` partly filled, so the caller must discard the set, as Register and Validate do with
    // their local one.
    if (!IsClsidForm(clsid)) throw CInvalidParamError::NotClsid("CLSID");
    values.SetText(Slots::kClsid, clsid);
    CollectGroup(group, values);
    CollectTask(task, values);
    CollectMenu(menu, values);
    CollectToolbar(toolbar, values);
    CollectSubmenus(submenus, values);
    CollectHelp(help, values);
    // The rules between parts come last, so a faulty field is reported before a mismatch. Both
    // need the `present` flags: a plug-in with neither menu nor toolbar may go without help.
    if (menu.present && toolbar.present && menu.menuDescription != toolbar.toolbarDescription)
        throw CLogicError("Menu Description and Toolbar Description must be the same !");
    if ((menu.present || toolbar.present) && !help.present)
        throw CLogicError("If plugin has menu or toolbar it must have Help Info as well !");
}

void CommandToolRegistration::CollectValues(RegistryValueSet &values) const {
    // The plug-in's own checks run first, so their errors take precedence over those of the
    // command.
    PluginRegistration::CollectValues(values);
    // This value stands outside the test of command.present, so a tool without a command still
    // gets "false" unless autoRun is set.
    values.SetText(Slots::kAutoRun, command.autoRun ? "true" : "false");
    if (command.present) {
        if (!IsClsidForm(command.commandClsid))
            throw CInvalidParamError::NotClsid("Command CLSID");
        values.SetText(Slots::kCommandGroup, command.commandClsid);
        values.SetNumber(Slots::kCommandId, static_cast<DWORD>(command.commandId));
        static const char *const kStates[] = {"", "disabled", "checked", "disabled,checked"};
        // The state is the index into kStates, so the table must keep the order of the kState
        // codes; 3, for example, gives "disabled,checked". The range test guards the array access,
        // and a state outside 1 to 3 leaves the slot unset.
        if (command.initialState > kStateNone && command.initialState <= kStateDisabledChecked)
            values.SetText(Slots::kInitialState, kStates[command.initialState]);
    }
    // A command is optional only for a tool that shows up in neither menu nor toolbar.
    if ((menu.present || toolbar.present) && !command.present)
        throw CLogicError("If Command Object has Menu of Toolbar info it must have Command info !");
}

}  // namespace TLXRegistry
