#!/bin/sh
# Stand-in for Quarn, the script tool of an Orvane installation, for the
# converter's tests, which copy it into their scratch installations as
# ynktools/quarn. It checks its arguments and the script,
# says what the real tool would run, and exits 0. It generates nothing.
# Messages go to standard output: the converter silences standard error.
#
# usage: quarn -Dconfig.importPath=IMPORT_PATH SCRIPT
#
# When ORVANE_QUARN_LOG names a file, every call appends to it a line "call",
# a line "cwd DIR" and one line "arg TEXT" per argument (the program first).
# When ORVANE_QUARN_WRITES names a database, it is copied to the database the
# real tool would write (the script's name with .cdb), as a test's stand-in
# for the generated one.

if [ -n "${ORVANE_QUARN_LOG:-}" ]; then
    {
        echo "call"
        echo "cwd $(pwd)"
        echo "arg $0"
        for arg in "$@"; do
            echo "arg $arg"
        done
    } >>"$ORVANE_QUARN_LOG"
fi

if [ "$#" -ne 2 ]; then
    echo "quarn: expected 2 arguments, got $#"
    echo "usage: quarn -Dconfig.importPath=IMPORT_PATH SCRIPT"
    exit 2
fi
case "$1" in
    -Dconfig.importPath=?*) ;;
    *)
        echo "quarn: the first argument must be -Dconfig.importPath=IMPORT_PATH"
        exit 2
        ;;
esac
import_path=${1#-Dconfig.importPath=}
if [ ! -d "$import_path" ]; then
    echo "quarn: import path $import_path is not a folder"
    exit 1
fi
if [ ! -r "$2" ] || [ ! -f "$2" ]; then
    echo "quarn: cannot read the script $2"
    exit 1
fi
echo "quarn: would run $2 with the import path $import_path"
if [ -n "${ORVANE_QUARN_WRITES:-}" ]; then
    cp "$ORVANE_QUARN_WRITES" "${2%.tcf}.cdb" || exit 1
fi
exit 0
