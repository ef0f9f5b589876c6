// Help registration control: the type information of the library, kept as
// data of the library itself (what a type library resource holds), and the
// COM class it describes.
#ifndef ORVANEHELP_TYPE_LIBRARY_H
#define ORVANEHELP_TYPE_LIBRARY_H

namespace orvanehelp {

struct TypeLibraryInfo {
    const char *libid;        // GUID text
    int majorVersion, minorVersion;
    const char *name;         // the library's name
    const char *helpFile;     // help file name, in the help folder
    const char *description;  // the library's help string
    int flags;                // LIBFLAG_ bits
};

struct CoClassInfo {
    const char *clsid;  // GUID text
    const char *name;   // class name in the library
    const char *progId;
};

const TypeLibraryInfo &HelpTypeLibrary();
const CoClassInfo &MainCmdObjectClass();

}  // namespace orvanehelp

#endif
