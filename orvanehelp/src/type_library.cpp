// Help registration control: the type information data.
#include "type_library.h"

namespace orvanehelp {

namespace {
// Goes into the flags of the type library, which registration writes as the text "2" under FLAGS.
const int kLibFlagControl = 0x2;  // the library describes a control module
}  // namespace

// The data is built on the first call and lives as long as the library, so callers may keep the
// reference but must not free it.
const TypeLibraryInfo &HelpTypeLibrary() {
    static const TypeLibraryInfo info = {"{A205AD43-4A1C-4970-93A2-AAFE7E397A5A}",
                                         1,
                                         0,
                                         "ORVANEHELPCMDOBJECTLib",
                                         "OrvaneHelpCmdObject.hlp",
                                         "OrvaneHelpCmdObject ActiveX Control module",
                                         kLibFlagControl};
    return info;
}

// The clsid text has to stay equal to CLSID_MainCmdObject, or COM would look for the class under
// another key.
const CoClassInfo &MainCmdObjectClass() {
    static const CoClassInfo info = {"{B084B5AA-011E-4198-8837-141BF118D469}", "MainCmdObject",
                                     "MainCmdObject.X"};
    return info;
}

}  // namespace orvanehelp
