#!/usr/bin/env bash
# cdbupd from the outside: usage handling, exit statuses, the messages on its
# own standard error (the converter's warnings, errors and load messages with
# them), absolute paths for the converter, a failed conversion leaving the
# application in place, and a conversion of every sample application of the
# sample installation.
# usage: cdbupd_cli.sh CDBUPD FIXTURES_DIR EXAMPLES_DIR
set -u
tool=$(realpath "$1")
fx=$(realpath "$2")
examples=$(realpath "$3")
. "$(dirname "$0")/harness.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT


# run ARGS...: runs cdbupd from $scratch; sets rc, out, err
run() {
    out=$(cd "$scratch" && "$tool" "$@" 2>"$scratch/err")
    rc=$?
    err=$(cat "$scratch/err")
}

# expect NAME STATUS ERR_TEXT: checks the last run's exit status and standard
# error ("" means empty, "*" means anything)
expect() {
    if [ "$rc" = "$2" ] && { [ "$3" = "*" ] || [ "$err" = "$3" ]; }; then
        ok
    else
        fail "$1" "exit $rc (want $2)" "stderr: $err" "want:   $3" "stdout: $out"
    fi
}

# has NAME TEXT FILE_OR_VALUE: the value contains TEXT
has() {
    case "$3" in
        *"$2"*) ok ;;
        *) fail "$1" "lacks: $2" "in: $3" ;;
    esac
}

# install ROOT: a small installation built from the converter's fixtures
install() {
    mkdir -p "$1/ynktools" "$1/packages/kor/orvane/config/update/1.00" "$1/packages/kor/orvane/config/cdb"
    cp "$examples/quarn-standin.sh" "$1/ynktools/quarn"
    cp "$fx/seed_old.cdb" "$1/packages/kor/orvane/config/update/1.00/k95xx.cdb"
    cp "$fx/seed_new.cdb" "$1/packages/kor/orvane/config/cdb/k95xx.cdb"
}

# sample_install ROOT: the sample installation's packages (a link) with the
# Quarn stand-in
sample_install() {
    mkdir -p "$1/ynktools"
    ln -s "$examples/install/packages" "$1/packages"
    cp "$examples/quarn-standin.sh" "$1/ynktools/quarn"
}
sample_install "$scratch/sample"

# The stand-in Quarn writes the new seed as the application's new database,
# so that a conversion has a new database to show for it.
export ORVANE_QUARN_WRITES="$fx/seed_new.cdb"

usage="usage: cdbupd --root INSTALL_ROOT [--input FILE] [--report FILE] APPLICATION.cdb"
# The converter's warning for the fixture application (no GBL.PLLCR in it):
# on standard output with the progress, and on standard error.
pll="Warning: GBL.PLLCR not found in the application database. Its value is set to 10."

# Usage.
run --help
expect help 0 ""
has help-text "$usage" "$out"
run --version
expect version-flag 0 ""
[ "$out" = "cdbupd (Orvane host tools) ${ORV_EXPECT_VERSION:?set by CTest}" ] && ok || fail version-text "$out"
run
expect no-arguments 2 "cdbupd: --root INSTALL_ROOT is required
$usage"
run --root prod
expect no-application 2 "cdbupd: name exactly one application database
$usage"
run --root prod a.cdb b.cdb
expect two-applications 2 "*"
run --root
expect root-without-value 2 "cdbupd: --root needs a value
$usage"
run --root prod --verbose a.cdb
expect unknown-option 2 "cdbupd: unknown option --verbose
$usage"
run --root prod --input "" a.cdb
expect empty-input 2 "*"

# A conversion with relative paths: the converter gets absolute ones.
install "$scratch/prod"
mkdir -p "$scratch/work"
cp "$fx/app.cdb" "$scratch/work/app.cdb"
export ORVANE_QUARN_LOG="$scratch/quarn.log"
run --root prod/ work/app.cdb
expect convert 0 "$pll"
has convert-warning-progress "$pll" "$out"
has convert-progress "Creating TCF file: $scratch/work/app.tcf" "$out"
has convert-quarn "quarn: would run $scratch/work/app.tcf" "$out"
has convert-options "-Dconfig.importPath=\"$scratch/prod/packages\"" "$(cat "$scratch/work/tcfopts.dat")"
has convert-log "arg $scratch/work/app.tcf" "$(cat "$scratch/quarn.log")"
backups=$(ls "$scratch/work" | grep -c '^app\.cdb\.')
[ "$backups" = 1 ] && ok || fail convert-backup "backups: $backups"

# Again, with the database back in place: the script exists.
cp "$fx/app.cdb" "$scratch/work/app.cdb"
run --root "$scratch/prod" "$scratch/work/app.cdb"
expect script-exists 1 "Error: The file app.tcf already exists.
Can't open a new TCF file.
cdbupd: TCF file already exists (status 29)"
[ "$(grep -c '^call$' "$scratch/quarn.log")" = 1 ] && ok || fail quarn-once "$(cat "$scratch/quarn.log")"

# A separate input file; the application names folder, script and backup.
mkdir -p "$scratch/other"
cp "$fx/app.cdb" "$scratch/copy.cdb"
cp "$fx/app.cdb" "$scratch/other/proj.cdb"
run --root prod --input copy.cdb other/proj.cdb
expect input-file 0 "$pll"
has input-file-progress "Application: $scratch/other/proj.cdb (read from $scratch/copy.cdb)" "$out"
[ -f "$scratch/other/proj.tcf" ] && cmp -s "$scratch/other/proj.cdb" "$ORVANE_QUARN_WRITES" &&
    cmp -s "$scratch"/other/proj.cdb.* "$fx/app.cdb" && ok ||
    fail input-file-files "$(ls "$scratch/other")"

# Failures and their texts.
run --root prod work/none.cdb
expect missing-application 1 "Error: $scratch/work/none.cdb cannot be found
cdbupd: Original app CDB not found (status 22)"
sed 's|^//# k95xx.cdb 1.00|//# k95xx.cdb 9.99|' "$fx/app.cdb" >"$scratch/work/old.cdb"
run --root prod work/old.cdb
expect no-original-seed 1 "Error: Seed file $scratch/prod/packages/kor/orvane/config/update/9.99/k95xx.cdb cannot be found
Check if the directory $scratch/prod/packages/kor/orvane/config/update/9.99 exists. If not, unzip the file update.zip, available in 'update' directory and try again
cdbupd: Old seed CDB not found (status 20)"
has no-original-seed-progress "Error: Seed file" "$out"
sed 's|^//# k95xx.cdb 1.00|//# k95xx.cdb 1.00 C95|' "$fx/app.cdb" >"$scratch/work/other.cdb"
run --root prod work/other.cdb
expect version-differs 1 "cdbupd: Seed and app versions don't match (status 27)"
cp "$fx/app.cdb" "$scratch/work/noext"
run --root prod work/noext
expect no-extension 1 "cdbupd: App file doesn't have extension (status 32)"

# An installation root that is none says so before anything is converted.
run --root "$scratch/nowhere" work/other.cdb
expect root-missing 1 "cdbupd: --root $scratch/nowhere: No such file or directory"
run --root work/other.cdb work/other.cdb
expect root-file 1 "cdbupd: --root work/other.cdb: Not a directory"
run --root work work/other.cdb
expect root-no-packages 1 "cdbupd: --root work: no packages folder in it; it is not an installation"

# A database that does not load: the engine's messages name file and line.
mkdir -p "$scratch/broken"
{ sed -n '1,2p' "$fx/app.cdb"; printf 'type T {\n}\n'; } >"$scratch/broken/app.cdb"
run --root prod broken/app.cdb
expect load-messages 1 " *** ERR $scratch/broken/app.cdb, line 4: parse error (\"}\")
cdbupd: App CDB cannot be loaded (status 23)"
[ "$(ls "$scratch/broken")" = app.cdb ] && ok || fail load-messages-files "$(ls "$scratch/broken")"

# Failures after the database was renamed to its backup put it back and
# remove the script, so the conversion can simply be run again: tcfopts.dat
# that cannot be written (a folder in its place), and a missing Quarn.
mkdir -p "$scratch/opts/tcfopts.dat"
cp "$fx/app.cdb" "$scratch/opts/app.cdb"
run --root prod opts/app.cdb
expect tcfopts-fails 1 "$pll
Error: can't open tcfopts.dat.
tcfopts.dat: Is a directory
cdbupd: Cannot open configuration file (status 31)"
case "$out" in
    *"saved in"*) fail tcfopts-not-saved "$out" ;;
    *) ok ;;
esac
has tcfopts-put-back "Putting back original $scratch/opts/app.cdb" "$out"
[ "$(ls "$scratch/opts")" = "app.cdb
tcfopts.dat" ] && cmp -s "$scratch/opts/app.cdb" "$fx/app.cdb" && ok || fail tcfopts-files "$(ls "$scratch/opts")"
rmdir "$scratch/opts/tcfopts.dat"
run --root prod opts/app.cdb
expect tcfopts-again 0 "$pll"
[ -f "$scratch/opts/app.tcf" ] && ok || fail tcfopts-again-script "$(ls "$scratch/opts")"

install "$scratch/noquarn"
rm "$scratch/noquarn/ynktools/quarn"
mkdir -p "$scratch/nq"
cp "$fx/app.cdb" "$scratch/nq/app.cdb"
run --root noquarn nq/app.cdb
expect quarn-missing 1 "$pll
Error: can't start Quarn $scratch/noquarn/ynktools/quarn: No such file or directory
cdbupd: Quarn execution failed (status 33)"
[ "$(ls "$scratch/nq" | grep -v '_pkb\.[ch]$' | tr '\n' ' ')" = "app.cdb tcfopts.dat " ] && ok ||
    fail quarn-missing-files "$(ls "$scratch/nq")"
unset ORVANE_QUARN_LOG

# Quarn's error reports reach the caller's standard error, which the
# converter silences for itself; its exit status is not the conversion's.
install "$scratch/errquarn"
printf '#!/bin/sh\necho "app.tcf, line 3: ReferenceError" >&2\ncp "$ORVANE_QUARN_WRITES" "${2%%.tcf}.cdb"\nexit 1\n' \
    >"$scratch/errquarn/ynktools/quarn"
chmod +x "$scratch/errquarn/ynktools/quarn"
mkdir -p "$scratch/eq"
cp "$fx/app.cdb" "$scratch/eq/app.cdb"
run --root errquarn eq/app.cdb
expect quarn-stderr 0 "$pll
app.tcf, line 3: ReferenceError"

# Every sample application converts against the sample installation.
for sample in "$examples"/apps/*.cdb; do
    [ -e "$sample" ] || continue
    name=$(basename "$sample")
    dir="$scratch/samples/${name%.cdb}"
    mkdir -p "$dir"
    cp "$sample" "$dir/$name"
    run --root "$scratch/sample" "$dir/$name"
    # Its warnings, if any, are on standard error too: copies of progress lines.
    expect "sample-$name" 0 "*"
    unmatched=$(grep -vxFf <(printf '%s\n' "$out") <<<"$err")
    [ -z "$unmatched" ] && ok || fail "sample-$name-stderr" "not in the progress: $unmatched"
    [ -f "$dir/${name%.cdb}.tcf" ] && ok || fail "sample-$name-script" "$(ls "$dir")"
    eval "out_${name%.cdb}=\$out"
done

# The new seed of each sample: k8977 applications move to a family seed,
# revisions of the ULKA 7374 board share one seed.
seeds="$scratch/sample/packages/kor/orvane/config/cdb"
has seed-camera "New seed: $seeds/k8xxx.cdb" "${out_k8977_camera:-}"
has seed-gateway "New seed: $seeds/k8x7x.cdb" "${out_k8977_gateway:-}"
has seed-codec "New seed: $seeds/k33ulka7374.cdb" "${out_k33ulka7374_codec:-}"

# A database converted already (its version line names the current seed):
# the converter says so instead of asking for an archive of old seeds.
mkdir -p "$scratch/again"
cp "$fx/seed_new.cdb" "$scratch/again/app.cdb"
version=$(sed -n 's|^//# k95xx.cdb \([^ ]*\).*|\1|p' "$fx/seed_new.cdb")
run --root prod again/app.cdb
expect converted-already 1 "Error: Seed file $scratch/prod/packages/kor/orvane/config/update/$version/k95xx.cdb cannot be found
The application is already at the version of the current seed k95xx.cdb ($version): it needs no conversion.
cdbupd: Old seed CDB not found (status 20)"

# A script that cannot be created says why, before anything is converted
# (as a user: root writes in any folder; cdbupd_cli_as_user runs this).
if [ "$(id -u)" != 0 ]; then
    mkdir -p "$scratch/locked"
    cp "$fx/app.cdb" "$scratch/locked/app.cdb"
    chmod a-w "$scratch/locked"
    run --root prod locked/app.cdb
    chmod u+w "$scratch/locked"
    expect script-unwritable 1 "Error: can't open app.tcf.
app.tcf: Permission denied
Can't open a new TCF file.
cdbupd: Cannot open TCF file (status 30)"
fi

# An application with extension modules: the converter cannot keep them,
# and cdbupd says which tool can.
mkdir -p "$scratch/xmods"
cp "$examples/apps/xmods/k95xx_filtered.cdb" "$scratch/xmods/"
run --root "$scratch/sample" "$scratch/xmods/k95xx_filtered.cdb"
expect extension-modules 1 "cdbupd: Internal error, possible bug (status 36)
cdbupd: $scratch/xmods/k95xx_filtered.cdb holds extension modules (ACME_FIR, ZED_LINK); update it with cfgupdate, which takes them out and puts them back"
[ "$(ls "$scratch/xmods")" = k95xx_filtered.cdb ] && ok || fail extension-modules-files "$(ls "$scratch/xmods")"

# A full disk while the chip-support sources are written (the file module
# fails the write after the journal's with ENOSPC): status 3, each source named with the
# system's reason, and the application left as it was.
mkdir -p "$scratch/full"
cp "$examples/apps/pkb_audio.cdb" "$scratch/full/"
ORVANE_FILE_FAULT_LOG="$scratch/full.log" ORVANE_FILE_FAULT="2 fail write" \
    run --root "$scratch/sample" "$scratch/full/pkb_audio.cdb"
expect disk-full-pkb 1 "Error: can't write $scratch/full/pkb_audiocfg_pkb.c.
$scratch/full/pkb_audiocfg_pkb.c: No space left on device
cdbupd: Error reading/writing configuration files (status 3)"
[ "$(ls "$scratch/full")" = pkb_audio.cdb ] && cmp -s "$scratch/full/pkb_audio.cdb" "$examples/apps/pkb_audio.cdb" &&
    ok || fail disk-full-pkb-files "$(ls "$scratch/full")"

# The bridge sample is refused.
mkdir -p "$scratch/bridge"
cp "$examples/apps/unsupported/k95xx_bridge.cdb" "$scratch/bridge/"
run --root "$scratch/sample" "$scratch/bridge/k95xx_bridge.cdb"
expect sample-bridge 1 "
********
Orvane Bridge is not supported
********

cdbupd: Seed CDB not supported (status 34)"
[ "$(ls "$scratch/bridge")" = k95xx_bridge.cdb ] && ok || fail sample-bridge-files "$(ls "$scratch/bridge")"

finish
