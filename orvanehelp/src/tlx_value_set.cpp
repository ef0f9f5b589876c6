// Help registration control, registry classes: the value set of one plug-in
// key (50 text slots, 7 number slots, each written only when set) and the
// registry value names of its slots.
#include "tlx_registry.h"

namespace TLXRegistry {

namespace {

// Value names of text slots 0 to 25; slots 26 to 49 are the submenus'.
const char *const kTextNames[RegistryValueSet::kFirstSubmenu] = {
    "CLSID", "TaskType", "OSName", "OSVersion", "CommandGroup", "InitialState", "AutoRun",
    "ResourceFile", "MenuItem", "MenuDescription", "BeforeMenuItem", "AfterMenuItem",
    "MenuSeparator", "ToolbarGroup", "ToolTipString", "ToolbarSeparator", "HelpFile",
    "HelpIndexFile", "HelpContentFile", "HelpIndexTitle", "HelpOtherFiles", "GroupName",
    "GroupDescription", "DisplayName", "SKU", "Type"};

// The order has to match the SubmenuPart values, because SubmenuSlot adds the part to the slot and
// TextValueName takes index % 4 back out to pick the name.
const char *const kSubmenuNames[] = {"Submenu_Name", "Submenu_Before", "Submenu_After",
                                     "Submenu_Separator"};

// "AutoRun" is also the name of text slot 6. A key holds one value per name, so when both slots
// are set the number, written later, replaces the text.
const char *const kNumberNames[RegistryValueSet::kNumberSlots] = {
    "CommandId", "WindowIconId", "ToolbarBitmapId", "ToolbarIndex", "HelpId", "AutoRun",
    "Version"};

// Ties the slot counts together: 26 plain slots and four for each of 6 submenus make 50. A change
// to one count alone stops the build.
static_assert(RegistryValueSet::kFirstSubmenu + 4 * RegistryValueSet::kMaxSubmenus ==
              RegistryValueSet::kTextSlots);

}  // namespace

// Submenus count from 1 and n is not checked here. Submenu 3, part "after", gives 26 + 4 * 2 + 2 =
// 36.
int RegistryValueSet::SubmenuSlot(int n, SubmenuPart part) {
    return kFirstSubmenu + 4 * (n - 1) + part;
}

// Reverses SubmenuSlot for slots from 26 on: slot 49 gives index 23, so part 3 and submenu 23 / 4
// + 1 = 6, "Submenu_Separator6". A slot out of range gives an empty name.
std::string RegistryValueSet::TextValueName(int slot) {
    if (slot < 0 || slot >= kTextSlots) return std::string();
    if (slot < kFirstSubmenu) return kTextNames[slot];
    int index = slot - kFirstSubmenu;
    return kSubmenuNames[index % 4] + std::to_string(index / 4 + 1);
}

const char *RegistryValueSet::NumberValueName(int slot) {
    return slot >= 0 && slot < kNumberSlots ? kNumberNames[slot] : "";
}

// The set flag, not the text, decides whether the slot is written, so an empty text is still
// stored as an empty value.
void RegistryValueSet::SetText(int slot, const std::string &text) {
    if (slot < 0 || slot >= kTextSlots) return;
    texts_[slot].text = text;
    texts_[slot].set = true;
}

void RegistryValueSet::SetNumber(int slot, DWORD value) {
    if (slot < 0 || slot >= kNumberSlots) return;
    numbers_[slot].value = value;
    numbers_[slot].set = true;
}

// Writes in slot order, texts before numbers, and stops at the first failure. Values written up to
// then stay in the key, as nothing is rolled back.
LONG RegistryValueSet::WriteTo(HKEY key) const {
    for (int slot = 0; slot < kTextSlots; ++slot) {
        if (!texts_[slot].set) continue;
        const std::string &text = texts_[slot].text;
        // The size counts the closing null, which REG_SZ data has to include.
        LONG rc = RegSetValueExA(key, TextValueName(slot).c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE *>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1));
        if (rc != ERROR_SUCCESS) return rc;
    }
    for (int slot = 0; slot < kNumberSlots; ++slot) {
        if (!numbers_[slot].set) continue;
        DWORD value = numbers_[slot].value;
        LONG rc = RegSetValueExA(key, kNumberNames[slot], 0, REG_DWORD,
                                 reinterpret_cast<const BYTE *>(&value), sizeof value);
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

}  // namespace TLXRegistry
