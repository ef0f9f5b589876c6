#!/bin/sh
# Quarn for the update tests, called as the converter calls Quarn
# (quarn -Dconfig.importPath=ROOTpackages SCRIPT). It records each call in
# $ORVANE_TEST_QUARN_LOG (call, cwd, one arg line per argument, the program
# first), copies the scaled-down seed copies it sees beside the script (the
# update's working copies, ".NAME_sc.cdb.orv<pid>-XXXXXX") into the folder
# $ORVANE_TEST_QUARN_SNAPSHOT as NAME_sc.cdb, and writes the application
# database (the script's name with .cdb) as a copy of $ORVANE_TEST_QUARN_WRITES,
# as the real tool generates it (saved by $ORVANE_TEST_QUARN_CDBTOOL when
# that names cdbtool). With $ORVANE_TEST_QUARN_WAIT it writes its pid to
# that file instead and waits to be ended.
log=${ORVANE_TEST_QUARN_LOG:-/dev/null}
{
    echo "call"
    echo "cwd $(pwd)"
    echo "arg $0"
    for arg in "$@"; do echo "arg $arg"; done
} >>"$log"
if [ -n "${ORVANE_TEST_QUARN_SNAPSHOT:-}" ]; then
    for seed in "$(dirname "$2")"/.*_sc.cdb.orv*; do
        name=${seed##*/.}
        if [ -f "$seed" ]; then cp "$seed" "$ORVANE_TEST_QUARN_SNAPSHOT/${name%.orv*}"; fi
    done
fi
if [ -n "${ORVANE_TEST_QUARN_WAIT:-}" ]; then
    # Runs until it is ended, its pid in the file named.
    echo $$ >"$ORVANE_TEST_QUARN_WAIT.tmp" && mv "$ORVANE_TEST_QUARN_WAIT.tmp" "$ORVANE_TEST_QUARN_WAIT"
    exec sleep 60
elif [ -n "${ORVANE_TEST_QUARN_WRITES:-}" ] && [ -n "${ORVANE_TEST_QUARN_CDBTOOL:-}" ]; then
    # Saved through the engine, as the real tool writes it.
    exec "$ORVANE_TEST_QUARN_CDBTOOL" save "$ORVANE_TEST_QUARN_WRITES" "${2%.tcf}.cdb" >/dev/null
elif [ -n "${ORVANE_TEST_QUARN_WRITES:-}" ]; then
    cp "$ORVANE_TEST_QUARN_WRITES" "${2%.tcf}.cdb"
fi
exit 0
