#!/usr/bin/env bash
# cdbupd succeeds only with a new database: Quarn that writes none, or one
# that does not load, fails the conversion and the application is put back;
# SIGINT, SIGTERM and SIGHUP (to cdbupd alone or to its process group) end
# Quarn and put the application back, exiting with 128 + the signal; a
# killed Quarn is a conversion without a new database; a killed cdbupd is
# rolled back by the next run, which then succeeds.
# usage: cdbupd_outcome.sh CDBUPD FIXTURES_DIR EXAMPLES_DIR
set -u
tool=$(realpath "$1")
fx=$(realpath "$2")
examples=$(realpath "$3")
. "$(dirname "$0")/harness.sh"
scratch=$(mktemp -d)
export TMPDIR="$scratch/tmp"
export ORVANE_REGISTRY="$scratch/registry.db"
mkdir -p "$TMPDIR"
cleanup() {
    # Only the stand-in Quarns this script started (their pids in the pid files).
    for f in "$scratch"/*.pid; do [ -f "$f" ] && kill -9 "$(cat "$f")" 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT


root="$scratch/prod"
mkdir -p "$root/ynktools" "$root/packages/kor/orvane/config/update/1.00" "$root/packages/kor/orvane/config/cdb"
cp "$examples/quarn-standin.sh" "$root/ynktools/quarn.standin"
cp "$fx/seed_old.cdb" "$root/packages/kor/orvane/config/update/1.00/k95xx.cdb"
cp "$fx/seed_new.cdb" "$root/packages/kor/orvane/config/cdb/k95xx.cdb"
# The Quarn of a case: the stand-in (which writes $ORVANE_QUARN_WRITES as the
# new database), or one that writes its pid and waits to be ended.
use_standin() { cp "$root/ynktools/quarn.standin" "$root/ynktools/quarn"; }
use_waiting() {
    printf '#!/bin/sh\necho $$ >"$QUARN_PIDFILE.tmp" && mv "$QUARN_PIDFILE.tmp" "$QUARN_PIDFILE"\nexec sleep 60\n' \
        >"$root/ynktools/quarn"
    chmod +x "$root/ynktools/quarn"
}

work="$scratch/work"
app="$work/app.cdb"
fresh() {
    rm -rf "$work"
    mkdir -p "$work"
    cp "$fx/app.cdb" "$app"
}

# state NAME: the folder holds the application as it was and nothing else of
# the conversion (no script, backup, journal or temporary; $TMPDIR empty).
state() {
    local left
    left=$(ls -A "$work" | grep -v -x -e app.cdb -e tcfopts.dat | tr '\n' ' ')
    if cmp -s "$app" "$fx/app.cdb" && [ -z "$left" ] && [ -z "$(ls -A "$TMPDIR")" ]; then
        ok
    else
        fail "$1" "left: $left" "tmp: $(ls -A "$TMPDIR")" "app same: $(cmp -s "$app" "$fx/app.cdb" && echo yes)"
    fi
}

# converted NAME: the new database, its script, the backup with the original
# bytes, and nothing else.
converted() {
    local backups
    backups=$(ls "$work" | grep -c '^app\.cdb\.')
    if cmp -s "$app" "$fx/seed_new.cdb" && [ -f "$work/app.tcf" ] && [ "$backups" = 1 ] &&
        cmp -s "$work"/app.cdb.* "$fx/app.cdb" && [ -z "$(ls -A "$work" | grep '^\.')" ]; then
        ok
    else
        fail "$1" "files: $(ls -A "$work" | tr '\n' ' ')"
    fi
}

run_cdbupd() {
    out=$(cd "$scratch" && "$tool" --root "$root" "$app" 2>"$scratch/err")
    rc=$?
    err=$(cat "$scratch/err")
}

# A Quarn that leaves no new database, or one that does not load.
use_standin
printf '//# k95xx.cdb 2.00\ntype {\n' >"$scratch/broken.cdb"
for what in missing broken; do
    fresh
    if [ "$what" = missing ]; then unset ORVANE_QUARN_WRITES; else export ORVANE_QUARN_WRITES="$scratch/broken.cdb"; fi
    run_cdbupd
    [ "$rc" = 1 ] && ok || fail "$what-status" "exit $rc" "$err"
    case "$what" in
        missing) want="cdbupd: Quarn wrote no new $app; the original database, saved as $app." ;;
        broken) want="cdbupd: the $app that Quarn wrote does not load; the original database, saved as $app." ;;
    esac
    last=$(printf '%s\n' "$err" | tail -n 1)
    case "$last" in
        "$want"*", is back under its own name") ok ;;
        *) fail "$what-message" "got:  $last" "want: $want..." ;;
    esac
    state "$what-put-back"
    # The next run, with a new database from Quarn, succeeds.
    export ORVANE_QUARN_WRITES="$fx/seed_new.cdb"
    run_cdbupd
    [ "$rc" = 0 ] && ok || fail "$what-next-run" "exit $rc" "$err"
    converted "$what-next-run-files"
done

# wait_for FILE: up to 20 s
wait_for() {
    local i
    for i in $(seq 200); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# interrupt NAME TARGET SIGNAL STATUS: starts cdbupd in a session of its own
# with a waiting Quarn, sends SIGNAL to TARGET (program, group or quarn) once
# Quarn runs, and checks the exit status and what is left.
interrupt() {
    local name=$1 target=$2 sig=$3 want=$4 pid quarn
    fresh
    use_waiting
    export QUARN_PIDFILE="$scratch/$name.pid"
    rm -f "$QUARN_PIDFILE"
    (cd "$scratch" && exec setsid env --default-signal=INT,TERM,HUP "$tool" --root "$root" "$app" \
        >"$scratch/out" 2>"$scratch/err") &
    pid=$!
    if ! wait_for "$QUARN_PIDFILE"; then
        fail "$name-start" "$(cat "$scratch/err")"
        kill -9 "$pid"
        return
    fi
    quarn=$(cat "$QUARN_PIDFILE")
    case "$target" in
        program) kill -s "$sig" "$pid" ;;
        group) kill -s "$sig" -- "-$pid" ;;
        quarn) kill -s "$sig" "$quarn" ;;
    esac
    wait "$pid"
    rc=$?
    [ "$rc" = "$want" ] && ok || fail "$name-status" "exit $rc (want $want)" "$(cat "$scratch/err")"
    kill -0 "$quarn" 2>/dev/null && fail "$name-quarn-ended" "Quarn $quarn still runs" || ok
    kill -9 "$quarn" 2>/dev/null
    rm -f "$QUARN_PIDFILE"
    state "$name-put-back"
}

interrupt term-program program TERM 143
interrupt hup-program program HUP 129
interrupt int-group group INT 130
interrupt term-group group TERM 143
interrupt kill-quarn quarn KILL 1
interrupt term-quarn quarn TERM 1

# cdbupd killed outright while Quarn runs (and Quarn after it): the next run
# puts the application back, says so, and converts it.
fresh
use_waiting
export QUARN_PIDFILE="$scratch/killed.pid"
rm -f "$QUARN_PIDFILE"
(cd "$scratch" && exec "$tool" --root "$root" "$app" >/dev/null 2>&1) &
pid=$!
if wait_for "$QUARN_PIDFILE"; then
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    kill -9 "$(cat "$QUARN_PIDFILE")"
    rm -f "$QUARN_PIDFILE"
    [ ! -e "$app" ] && [ -f "$work/app.tcf" ] && ok || fail killed-leaves "$(ls -A "$work" | tr '\n' ' ')"
    use_standin
    export ORVANE_QUARN_WRITES="$fx/seed_new.cdb"
    run_cdbupd
    [ "$rc" = 0 ] && ok || fail killed-next-run "exit $rc" "$err"
    case "$err" in
        *"cdbupd: an earlier conversion of $app did not finish; it is back under its own name"*) ok ;;
        *) fail killed-next-run-says "$err" ;;
    esac
    converted killed-next-run-files
else
    fail killed-start "$(ls -A "$work")"
    kill -9 "$pid"
fi

# cdbupd killed alone while Quarn runs, and run again at once: the next run
# waits for the Quarn that outlived it (it may still write the database)
# instead of putting the backup back under a name that Quarn then replaces.
fresh
printf '#!/bin/sh\necho $$ >"$QUARN_PIDFILE"\nwhile [ ! -f "$QUARN_GO" ]; do sleep 0.05; done\ncp "%s" "${2%%.tcf}.cdb"\n' \
    "$fx/seed_new.cdb" >"$root/ynktools/quarn"
export QUARN_PIDFILE="$scratch/orphan.pid" QUARN_GO="$scratch/go"
rm -f "$QUARN_PIDFILE" "$QUARN_GO"
(cd "$scratch" && exec "$tool" --root "$root" "$app" >/dev/null 2>&1) &
pid=$!
if wait_for "$QUARN_PIDFILE"; then
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    (cd "$scratch" && exec "$tool" --root "$root" "$app" >"$scratch/out" 2>"$scratch/err") &
    next=$!
    for i in $(seq 200); do grep -q 'waiting for Quarn' "$scratch/err" && break; sleep 0.1; done
    grep -q "cdbupd: waiting for Quarn (process $(cat "$QUARN_PIDFILE")) of an earlier conversion of $app to end" \
        "$scratch/err" && ok || fail orphan-waited "$(cat "$scratch/err")"
    touch "$QUARN_GO"
    wait "$next"
    # The orphan's conversion had finished: its new database stands, with
    # the original in the backup.
    cmp -s "$app" "$fx/seed_new.cdb" && [ "$(ls "$work" | grep -c '^app\.cdb\.')" = 1 ] &&
        cmp -s "$work"/app.cdb.* "$fx/app.cdb" && ok || fail orphan-files "$(ls -A "$work" | tr '\n' ' ')"
else
    fail orphan-start "$(ls -A "$work")"
    kill -9 "$pid"
fi
rm -f "$QUARN_PIDFILE"

finish
