// Help registration control tests: every check of a plug-in description as
// one table — the fault, the error class raised and its exact text — both
// from Validate and as the error text of a refused registration.
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <typeinfo>

#include "support.h"
#include "tlx_registry.h"

using namespace TLXRegistry;

namespace {

// Pins down how a faulty plug-in description is refused. The compile-time checks fix which error
// classes a handler for a base class also catches. Cases then supplies a table of faults, and the
// first test applies each one to a fresh valid description, expecting Validate to throw and
// Register to return 0 with the same text. The remaining tests cover the accepting side: parts
// marked absent, and the texts that count as a CLSID, which depend on registry keys the test
// writes first.
static_assert(std::is_base_of_v<CError, CLogicError>);
static_assert(std::is_base_of_v<CLogicError, CInvalidParamError>);
static_assert(std::is_base_of_v<CInvalidParamError, CEmptyParamError>);
static_assert(std::is_base_of_v<CInvalidParamError, CSpecialCharsError>);
static_assert(std::is_base_of_v<CError, CRuntimeError>);
static_assert(std::is_base_of_v<CRuntimeError, CKeyAccessDenied>);
// Keeps the two branches apart, so a handler for CLogicError does not swallow a runtime error such
// as CKeyAccessDenied.
static_assert(!std::is_base_of_v<CLogicError, CRuntimeError>);

using helptest::FullDescription;
using helptest::kClsid;

// One row of the table: a change that spoils a valid description, and the error it must lead to.
struct Case {
    const char *what;
    // Takes the description by reference and edits it in place, so the caller has to pass an
    // object made for this row alone.
    std::function<void(CommandToolRegistration &)> fault;
    // A reference is enough here, since the object that typeid yields lives until the program
    // ends.
    const std::type_info &type;
    // The whole message is compared, so spelling and spacing count. Changing a letter here without
    // the same change in the library makes the row fail.
    const char *text;
};

const std::vector<Case> &Cases() {
    // Built on the first call and kept, so the returned reference stays valid. Rows do not depend
    // on each other. Several sit just past a limit: seven submenus where six are allowed, a CLSID
    // one digit short, and a toolbar description that differs from the menu's only in the case of
    // one letter.
    static const std::vector<Case> cases = {
        // Key paths
        {"empty key name", [](auto &d) { d.keyName = ""; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : Key Name cannot be empty !"},
        {"key name with back slash", [](auto &d) { d.keyName = "Probe\\Tool"; },
         typeid(CSpecialCharsError),
         "Invalid parameter(s) : Key Name cannot contain any of the charachters : back slash"},
        {"empty families", [](auto &d) { d.families = ""; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : Families cannot be empty !"},
        {"families with back slash", [](auto &d) { d.families = "VQ900K95XX;A\\B"; },
         typeid(CSpecialCharsError),
         "Invalid parameter(s) : Families cannot contain any of the charachters : back slash"},
        // 1. CLSID
        {"CLSID without braces", [](auto &d) { d.clsid = "11111111-2222-3333-4444-555555555555"; },
         typeid(CInvalidParamError), "Invalid parameter(s) : CLSID is not in CLSID format !"},
        {"CLSID too short", [](auto &d) { d.clsid = "{11111111-2222-3333-4444-55555555555}"; },
         typeid(CInvalidParamError), "Invalid parameter(s) : CLSID is not in CLSID format !"},
        {"empty CLSID", [](auto &d) { d.clsid = ""; }, typeid(CInvalidParamError),
         "Invalid parameter(s) : CLSID is not in CLSID format !"},
        {"unregistered ProgID as CLSID", [](auto &d) { d.clsid = "No.Such.Class"; },
         typeid(CInvalidParamError), "Invalid parameter(s) : CLSID is not in CLSID format !"},
        // 2. group
        {"empty display name", [](auto &d) { d.group.displayName = ""; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : Display Name cannot be empty !"},
        {"empty group name", [](auto &d) { d.group.groupName = ""; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : Group Name cannot be empty !"},
        {"empty group description", [](auto &d) { d.group.groupDescription = ""; },
         typeid(CEmptyParamError), "Invalid parameter(s) : Group Description cannot be empty !"},
        {"empty SKU", [](auto &d) { d.group.sku = ""; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : SKU cannot be empty !"},
        {"SKU with space", [](auto &d) { d.group.sku = "SKU 1"; }, typeid(CSpecialCharsError),
         "Invalid parameter(s) : SKU cannot contain any of the charachters : "
         "[ space, forward slash, back slash ]"},
        {"SKU with forward slash", [](auto &d) { d.group.sku = "SKU/1"; },
         typeid(CSpecialCharsError),
         "Invalid parameter(s) : SKU cannot contain any of the charachters : "
         "[ space, forward slash, back slash ]"},
        {"SKU with back slash", [](auto &d) { d.group.sku = "SKU\\1"; },
         typeid(CSpecialCharsError),
         "Invalid parameter(s) : SKU cannot contain any of the charachters : "
         "[ space, forward slash, back slash ]"},
        // 4. menu
        {"empty menu item", [](auto &d) { d.menu.menuItem = ""; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : Menu Item cannot be empty !"},
        {"empty menu description", [](auto &d) { d.menu.menuDescription = ""; },
         typeid(CEmptyParamError), "Invalid parameter(s) : Menu Description cannot be empty !"},
        {"menu before and after", [](auto &d) { d.menu.beforeItem = "Help"; },
         typeid(CInvalidParamError),
         "Invalid parameter(s) : Before Menu and After Menucannot be specified both at the same "
         "time !"},
        // 5. toolbar
        {"empty toolbar group", [](auto &d) { d.toolbar.toolbarGroup = ""; },
         typeid(CEmptyParamError), "Invalid parameter(s) : Toolbar Group cannot be empty !"},
        {"empty toolbar description", [](auto &d) { d.toolbar.toolbarDescription = ""; },
         typeid(CEmptyParamError), "Invalid parameter(s) : Toolbar Description cannot be empty !"},
        {"empty tooltip", [](auto &d) { d.toolbar.tooltip = ""; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : Tooltip cannot be empty !"},
        {"empty resource file", [](auto &d) { d.toolbar.resourceFile = ""; },
         typeid(CEmptyParamError), "Invalid parameter(s) : Resource DLL Path cannot be empty !"},
        {"zero bitmap id", [](auto &d) { d.toolbar.bitmapId = 0; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : Bitmap Id cannot be empty !"},
        // 6. submenus
        {"seven submenus",
         [](auto &d) { d.submenus.assign(7, SubmenuInfo{"Run", "", "Stop", 0}); },
         typeid(CLogicError), "The maximum sub munus level in this version is 6"},
        {"empty submenu name", [](auto &d) { d.submenus[1].name = ""; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : Submenu Name cannot be empty !"},
        {"submenu without before and after", [](auto &d) { d.submenus[1].before = ""; },
         typeid(CInvalidParamError),
         "Invalid parameter(s) : Sunbmenu Before and Submenu Aftercannot be empty at the same "
         "time !"},
        // 7. help
        {"empty help path", [](auto &d) { d.help.helpFile = ""; }, typeid(CEmptyParamError),
         "Invalid parameter(s) : Help Path cannot be empty !"},
        {"index file without title", [](auto &d) { d.help.indexTitle = ""; },
         typeid(CLogicError), "If you specify Help Index Path you must spacify Help Index Title !"},
        {"index title without file", [](auto &d) { d.help.indexFile = ""; },
         typeid(CLogicError), "If you specify Help Index Title you must spacify Help Index Path !"},
        // 8., 9. menu, toolbar and help together
        {"menu and toolbar descriptions differ",
         [](auto &d) { d.toolbar.toolbarDescription = "Probe Things"; }, typeid(CLogicError),
         "Menu Description and Toolbar Description must be the same !"},
        {"menu without help", [](auto &d) {
             // Without the toolbar, the menu is the only part left that can demand help, so the
             // row proves that a menu alone is enough to trigger the rule.
             d.toolbar.present = false;
             d.help.present = false;
         },
         typeid(CLogicError), "If plugin has menu or toolbar it must have Help Info as well !"},
        {"toolbar without help", [](auto &d) {
             // The mirror of the row above: here the toolbar alone must demand help.
             d.menu.present = false;
             d.help.present = false;
         },
         typeid(CLogicError), "If plugin has menu or toolbar it must have Help Info as well !"},
        // 10., 11. command
        {"command CLSID not a CLSID", [](auto &d) { d.command.commandClsid = "{nope}"; },
         typeid(CInvalidParamError),
         "Invalid parameter(s) : Command CLSID is not in CLSID format !"},
        {"menu without command", [](auto &d) {
             // Help stays present on purpose. Its absence is reported before that of the command,
             // so removing it too would produce the other message.
             d.toolbar.present = false;
             d.command.present = false;
         },
         typeid(CLogicError),
         "If Command Object has Menu of Toolbar info it must have Command info !"},
        {"toolbar without command", [](auto &d) {
             // Leaves the toolbar as the only part that can demand a command.
             d.menu.present = false;
             d.command.present = false;
         },
         typeid(CLogicError),
         "If Command Object has Menu of Toolbar info it must have Command info !"},
        // The first failing check wins.
        {"key name before CLSID", [](auto &d) {
             // Both fields are faulty and the expected text names the key name. The order of these
             // assignments has no effect, as nothing is checked until Validate runs.
             d.clsid = "";
             d.keyName = "";
         },
         typeid(CEmptyParamError), "Invalid parameter(s) : Key Name cannot be empty !"},
        {"families before group", [](auto &d) {
             // The space makes the SKU invalid as well, yet the families error must be the one
             // reported.
             d.group.sku = "a b";
             // This is a single back slash. The text is not empty, so it has to raise the special
             // characters error and not the empty one.
             d.families = "\\";
         },
         typeid(CSpecialCharsError),
         "Invalid parameter(s) : Families cannot contain any of the charachters : back slash"},
        {"SKU emptiness before its characters", [](auto &d) {
             // With both fields empty, the expected text names the display name, which fixes that
             // check ahead of the one for the SKU.
             d.group.sku = "";
             d.group.displayName = "";
         },
         typeid(CEmptyParamError), "Invalid parameter(s) : Display Name cannot be empty !"},
        {"toolbar before submenu count", [](auto &d) {
             // Eight entries exceed the limit of six, but the zero bitmap id set below must be
             // reported first.
             d.submenus.assign(8, SubmenuInfo{"Run", "", "Stop", 0});
             d.toolbar.bitmapId = 0;
         },
         typeid(CEmptyParamError), "Invalid parameter(s) : Bitmap Id cannot be empty !"},
        {"help index before differing descriptions", [](auto &d) {
             // This text differs from the menu's "Probe things", a fault of its own. The index
             // file still has its path, so the missing title is a second fault and must win.
             d.toolbar.toolbarDescription = "Other";
             d.help.indexTitle = "";
         },
         typeid(CLogicError), "If you specify Help Index Path you must spacify Help Index Title !"},
        {"missing help before missing command", [](auto &d) {
             // The menu and toolbar are still present and demand both parts, so this row shows
             // which absence is reported first.
             d.help.present = false;
             d.command.present = false;
         },
         typeid(CLogicError), "If plugin has menu or toolbar it must have Help Info as well !"},
        {"help before command CLSID", [](auto &d) {
             // An empty text is no CLSID, so the command is at fault too, but the empty help path
             // comes first.
             d.command.commandClsid = "";
             d.help.helpFile = "";
         },
         typeid(CEmptyParamError), "Invalid parameter(s) : Help Path cannot be empty !"},
    };
    return cases;
}

TEST(Validation, EachCheckRaisesItsErrorWithItsText) {
    // Must exist before Register is called: it gives the test a registry of its own to write to.
    testutil::Scratch scratch;
    std::string error;
    CommandToolRegistration valid = FullDescription();
    // Proves that the sample passes before it is spoiled. If it were invalid itself, rows could
    // fail for a reason unrelated to their fault, so the test stops here.
    ASSERT_NO_THROW(valid.Validate());
    // A result of 1 means registered. This shows that the zeros expected below come from the
    // faults and not from a registration that fails anyway.
    ASSERT_EQ(valid.Register(true, error), 1) << error;

    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.what);
        // A fresh description for each row keeps the fault of one row from leaking into the next.
        CommandToolRegistration d = FullDescription();
        c.fault(d);
        // Without this flag, a Validate that throws nothing would skip the handler and its checks
        // unnoticed.
        bool raised = false;
        try {
            d.Validate();
        } catch (const CError &e) {
            raised = true;
            // Compares the exact class thrown, not just a base of it. For the empty CLSID, a
            // CEmptyParamError would fail although it derives from the expected
            // CInvalidParamError.
            EXPECT_EQ(typeid(e), c.type) << "raised " << typeid(e).name();
            EXPECT_EQ(e.GetMessageText(), c.text);
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_TRUE(raised);
        // A marker text, so that a Register which returns 0 without setting the error cannot pass
        // on a message from an earlier row.
        error = "left over";
        // Register gets the same faulty description and must report it through its result and the
        // error text, where Validate throws.
        EXPECT_EQ(d.Register(true, error), 0);
        EXPECT_EQ(error, c.text);
    }
}

// Parts that are not present are not checked; help with neither index file
// nor title is accepted.
TEST(Validation, AbsentPartsAreNotChecked) {
    CommandToolRegistration d = FullDescription();
    // From here on, each part marked absent is filled with values that differ from the valid
    // sample, many of which would be refused in a present part.
    d.task = {7, "", "", false};
    // Names a neighbour on both sides, which is an error for a present menu. With the menu and
    // toolbar both absent, nothing demands help or a command either.
    d.menu = {"", "", "a", "b", 9, false};
    d.toolbar = {"", "", "", 0, "", 0, 0, false};
    // Submenus have no presence flag; an empty list is how a description goes without them.
    d.submenus.clear();
    d.help = {"", 0, "", "", "", "", false};
    d.command = {"not a clsid", 0, 0, false, false};
    EXPECT_NO_THROW(d.Validate());

    // Help is now present by itself. The index file and title are both empty, which is accepted,
    // whereas filling just one of them is refused.
    d.help = {"/doc/x.hlp", 1, "", "", "", "", true};
    EXPECT_NO_THROW(d.Validate());
}

// The CLSID form: a braced GUID in either case, or a registered ProgID whose
// CLSID is one.
TEST(Validation, ClsidForm) {
    // The ProgID rows read the registry, so the keys below go into one that belongs to this test.
    testutil::Scratch scratch;
    // The null name stores the CLSID as the key's default value.
    helptest::SetText(HKEY_CLASSES_ROOT, "Probe.Tool\\CLSID", nullptr, kClsid);
    // This ProgID is registered but its value is no GUID, which is a different failure from
    // "No.Such.Tool", where the key does not exist.
    helptest::SetText(HKEY_CLASSES_ROOT, "Broken.Tool\\CLSID", nullptr, "not a clsid");
    // Near misses change one thing each. The row without the first inner dash gains a digit at the
    // end, so it still has 38 characters and only the layout is wrong; the row ending in X has the
    // right layout but a digit that is not hexadecimal. "Probe.Tool\\CLSID" names a key that
    // exists and holds a valid CLSID, and is still refused.
    struct {
        const char *text;
        bool form;
    } cases[] = {
        {"{B084B5AA-011E-4198-8837-141BF118D469}", true},
        {"{b084b5aa-011e-4198-8837-141bf118d469}", true},
        {"{B084B5AA-011E-4198-8837-141BF118D469", false},
        {"{B084B5AA-011E-4198-8837-141BF118D46X}", false},
        {"{B084B5AA011E-4198-8837-141BF118D4690}", false},
        {"Probe.Tool", true},
        {"Broken.Tool", false},
        {"No.Such.Tool", false},
        {"Probe.Tool\\CLSID", false},
        {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(IsClsidForm(c.text), c.form) << c.text;
}

}  // namespace
