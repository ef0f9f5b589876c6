#!/usr/bin/env bash
# cdbupd stopped at every file operation in turn, by the file module's fault
# injection (ORVANE_FILE_FAULT): killed (SIGKILL), failing as on a full disk,
# and interrupted (SIGTERM), in cdbupd itself and in the Quarn it starts.
# After each stop the application is under its own name (the original bytes)
# or completely converted (the new database, the backup holding the original
# bytes); no file under a final name is partial; a stop other than SIGKILL
# leaves no temporary. The next run then succeeds (after a conversion whose
# Quarn finished once cdbupd was stopped, by saying so; after one that had
# finished wholly, it refuses the existing script and changes nothing) and
# leaves no temporary, no journal and nothing in $TMPDIR.
#
# Every point is walked with a stand-in Quarn that writes the new database
# through cdbtool (so its writes are file operations too); the points inside
# the real Quarn of a staged installation, when there is one, are walked
# with it.
# usage: cdbupd_crash.sh CDBUPD CDBTOOL EXAMPLES_DIR [STAGED_INSTALL]
set -u
tool=$(realpath "$1")
cdbtool=$(realpath "$2")
examples=$(realpath "$3")
staged=${4:+$(realpath "$4")}
. "$(dirname "$0")/harness.sh"
scratch=$(mktemp -d)
export TMPDIR="$scratch/tmp"
export ORVANE_REGISTRY="$scratch/registry.db"
mkdir -p "$TMPDIR"
trap 'rm -rf "$scratch"' EXIT
unset ORVANE_FILE_FAULT ORVANE_FILE_FAULT_LOG


# The stand-in installation: the sample one with a Quarn that saves the
# current seed as the application's new database.
stub="$scratch/stub"
cp -r "$examples/install" "$stub"
seed="$stub/packages/kor/orvane/config/cdb/k95xx.cdb"
printf '#!/bin/sh\nexec "%s" save "%s" "${2%%.tcf}.cdb" >/dev/null\n' "$cdbtool" "$seed" >"$stub/ynktools/quarn"
chmod +x "$stub/ynktools/quarn"

original="$examples/apps/pkb_audio.cdb"
work="$scratch/work"
app="$work/pkb_audio.cdb"
log="$scratch/faults.log"
refs="$scratch/refs"

fresh() {
    rm -rf "$work"
    mkdir -p "$work"
    cp "$original" "$app"
}

# convert ROOT [FAULT]: one run of cdbupd (with the fault, counted in $log).
convert() {
    rm -f "$log"
    # A session of its own, so that a Quarn that outlives a killed cdbupd is
    # waited for too (up to 20 s) before anything is looked at.
    # The real Quarn starts a Java virtual machine; the stand-in does not.
    local run=(setsid)
    [ "$1" = "$staged" ] && run=(env "ASAN_OPTIONS=$(jvm_asan_options)" setsid)
    (cd "$scratch" && ORVANE_FILE_FAULT_LOG="$log" ORVANE_FILE_FAULT="${2:-0 none}" \
        exec "${run[@]}" "$tool" --root "$1" "$app" >"$scratch/out" 2>"$scratch/err") 2>/dev/null &
    local pid=$! i
    wait "$pid" 2>/dev/null
    rc=$?
    for i in $(seq 400); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.05; done
}

# Files under final names, and the temporaries (dot files other than the
# journal).
finals() { ls "$work" | sort; }
temporaries() { ls -A "$work" | grep '^\.' | grep -v '\.conversion$'; }

# reference ROOT DIR: a clean run of ROOT; its files go to DIR (the backup
# as "backup").
reference() {
    fresh
    convert "$1"
    rm -rf "$2"
    mkdir -p "$2"
    for f in $(finals); do
        case "$f" in pkb_audio.cdb.*) cp "$work/$f" "$2/backup" ;; *) cp "$work/$f" "$2/$f" ;; esac
    done
}

# whole NAME FILE: FILE (a final name in the work folder) is what a whole
# run of either root writes under that name.
whole() {
    cmp -s "$work/$2" "$refs/$2" 2>/dev/null || cmp -s "$work/$2" "$nextrefs/$2" 2>/dev/null ||
        fail "$1-partial" "$2 is not what a whole run writes"
}

# stopped NAME ACTION: the state right after a stop.
stopped() {
    local name=$1 action=$2 f backups=0
    state_converted=0
    [ -f "$app" ] && cmp -s "$app" "$refs/pkb_audio.cdb" && state_converted=1
    for f in $(finals); do
        case "$f" in
            pkb_audio.cdb.*)
                backups=$((backups + 1))
                cmp -s "$work/$f" "$original" || fail "$name-backup" "$f differs from the original" ;;
            pkb_audio.cdb)
                cmp -s "$app" "$original" || [ "$state_converted" = 1 ] || fail "$name-app" "neither original nor new" ;;
            *) whole "$name" "$f" ;;
        esac
    done
    if [ "$state_converted" = 1 ]; then
        [ "$backups" = 1 ] || fail "$name-converted" "$backups backups"
    elif [ ! -f "$app" ]; then
        fail "$name-own-name" "the application is not under its own name" "$(ls -A "$work" | tr '\n' ' ')"
    fi
    # A temporary stays only after SIGKILL, or when its own removal failed.
    case "$action $name" in
        kill*|"fail"*" remove "*) ;;
        *) [ -z "$(temporaries)" ] || fail "$name-temporaries" "$(temporaries)" ;;
    esac
}

# next NAME ROOT: the run after the stop, and what it leaves.
next() {
    local name=$1 f backups=0 journal=0
    [ -e "$work/.pkb_audio.cdb.conversion" ] && journal=1
    convert "$2"
    if [ "$state_converted" = 1 ] && [ "$journal" = 1 ]; then
        # A conversion whose Quarn finished after its cdbupd was stopped: the
        # next run says so and succeeds, changing nothing.
        [ "$rc" = 0 ] && cmp -s "$app" "$refs/pkb_audio.cdb" &&
            grep -q "^cdbupd: an earlier conversion of .* had finished: the new database is in place" "$scratch/err" ||
            fail "$name-next-finishes" "exit $rc" "$(cat "$scratch/err")"
    elif [ "$state_converted" = 1 ]; then
        # A conversion that had finished: the application is a new database
        # now, which the next conversion refuses, changing nothing.
        [ "$rc" = 1 ] && cmp -s "$app" "$refs/pkb_audio.cdb" ||
            fail "$name-next-refuses" "exit $rc" "$(cat "$scratch/err")"
    else
        [ "$rc" = 0 ] || fail "$name-next-run" "exit $rc" "$(tail -n 3 "$scratch/err")"
    fi
    for f in $(finals); do
        case "$f" in
            pkb_audio.cdb.*)
                backups=$((backups + 1))
                cmp -s "$work/$f" "$original" || fail "$name-next-backup" "$f" ;;
            *) whole "$name-next" "$f" ;;
        esac
    done
    for f in $(ls "$nextrefs"); do
        [ "$f" = backup ] || [ -f "$work/$f" ] || fail "$name-next-missing" "$f"
    done
    [ "$backups" = 1 ] || fail "$name-next-backups" "$(finals | tr '\n' ' ')"
    [ -z "$(ls -A "$work" | grep '^\.')" ] || fail "$name-next-leftovers" "$(ls -A "$work" | grep '^\.')"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "$name-next-tmpdir" "$(ls -A "$TMPDIR")"
    ok
}

# walk LABEL ROOT NEXT_ROOT QUARN_ONLY ACTIONS...: every operation of a
# clean run of ROOT, stopped in turn with each action; the next run uses
# NEXT_ROOT. QUARN_ONLY=yes walks only the operations of other processes
# than cdbupd's (those of Quarn).
walk() {
    local label=$1 root=$2 nextroot=$3 quarn_only=$4 action n points first point walked=0
    shift 4
    refs="$scratch/refs-$label"
    nextrefs="$scratch/refs-next-$label"
    reference "$nextroot" "$nextrefs"
    reference "$root" "$refs"
    [ "$rc" = 0 ] || { fail "$label-reference" "$(cat "$scratch/err")"; return; }
    cp "$log" "$scratch/clean.log" 2>/dev/null || : >"$scratch/clean.log"
    points=$(wc -l <"$scratch/clean.log")
    # A conversion makes dozens of file operations; none means no fault point.
    [ "$points" -ge 20 ] || { fail "$label-operations" "only $points file operations seen"; return; }
    first=$(head -n 1 "$scratch/clean.log" | cut -d' ' -f1)
    for action in "$@"; do
        for n in $(seq "$points"); do
            point=$(sed -n "${n}p" "$scratch/clean.log")
            if [ "$quarn_only" = yes ] && [ "${point%% *}" = "$first" ]; then continue; fi
            walked=$((walked + 1))
            fresh
            convert "$root" "$n $action"
            stopped "$label $action #$n ($point)" "$action"
            next "$label $action #$n ($point)" "$nextroot"
        done
    done
    echo "$label: $walked stops at $points operations"
}

walk stub "$stub" "$stub" no kill fail term
if [ -n "$staged" ] && [ -x "$staged/ynktools/quarn" ]; then
    walk quarn "$staged" "$stub" yes kill fail term
else
    echo "no staged installation: the real Quarn's operations are not walked"
fi

finish
