#!/usr/bin/env bash
# The modes of the files the tools write, under two umasks (002 and 027, so
# that neither a fixed mode nor a temporary's 0600 can pass): a new file gets
# 0666 less the umask, a replaced one keeps its mode, a backup keeps the
# application's. Covers cdbtool save and set, a conversion by cdbupd with
# the staged installation's real Quarn (the script, tcfopts.dat, the
# chip-support sources, the new database and the generator's NAMEcfg.h and
# NAMEcfg.cmd), the same files written over by a second conversion, an
# update by cfgupdate of an application with extension modules, and the
# starter script of newconfig with its options file.
# usage: file_modes.sh CDBUPD CDBTOOL EXAMPLES_DIR STAGED_INSTALL
# (this build's staged installation, which scripts/setup and scripts/test
# stage)
set -u
cdbupd=$(realpath "$1")
cdbtool=$(realpath "$2")
examples=$(realpath "$3")
staged=""
[ -x "$4/bin/cfgupdate" ] && staged=$(realpath "$4")
. "$(dirname "$0")/harness.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch/tmp" ORVANE_REGISTRY="$scratch/registry.db" ORVANE_UI_LOG="$scratch/ui.log"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$TMPDIR"
unset ORVANE_FILE_FAULT ORVANE_FILE_FAULT_LOG
[ -n "$staged" ] && [ -x "$staged/ynktools/quarn" ] ||
  { echo "file_modes: no staged installation in $4 (scripts/setup and scripts/test make one)"; exit 1; }

mode_of() { stat -c %a "$1" 2>/dev/null || echo missing; }

# has_mode NAME WANT FILE...: each FILE has mode WANT (octal, as stat prints it).
has_mode() {
  local name=$1 want=$2 file bad=()
  shift 2
  for file in "$@"; do
    [ "$(mode_of "$file")" = "$want" ] || bad+=("$(basename "$file") is $(mode_of "$file"), want $want")
  done
  if [ ${#bad[@]} -eq 0 ]; then ok; else fail "$name" "${bad[@]}"; fi
}

# backup_of APP: the time-stamped backup beside APP.
backup_of() { ls -d "$1".???_???_* 2>/dev/null | head -1; }

seed=$staged/packages/kor/orvane/config/cdb/k95xx.cdb
for mask in 002 027; do
  new=$(printf '%o' $((0666 & ~8#$mask)))
  dir=$scratch/$mask
  mkdir -p "$dir"

  # cdbtool: a new file, and files written over (which keep their modes).
  (umask "$mask"; "$cdbtool" save "$seed" "$dir/saved.cdb")
  (umask "$mask"; "$cdbtool" set "$seed" GBL.CHIPTYPE '"9577"' -o "$dir/set.cdb" 2>/dev/null)
  has_mode "cdbtool-new-$mask" "$new" "$dir/saved.cdb" "$dir/set.cdb"
  chmod 0604 "$dir/saved.cdb"
  cp "$dir/set.cdb" "$dir/edited.cdb"
  chmod 0640 "$dir/edited.cdb"
  (umask "$mask"; "$cdbtool" save "$seed" "$dir/saved.cdb"; "$cdbtool" set "$dir/edited.cdb" GBL.CHIPTYPE '"9579"')
  has_mode "cdbtool-replaced-$mask-saved" 604 "$dir/saved.cdb"
  has_mode "cdbtool-replaced-$mask-set" 640 "$dir/edited.cdb"

  # cdbupd with the real Quarn: everything new is 0666 less the umask; the
  # backup is the application, with its mode.
  conv=$dir/conv
  mkdir -p "$conv"
  cp "$examples/apps/k95xx_blinky.cdb" "$conv/app.cdb"
  chmod 0620 "$conv/app.cdb"
  (umask "$mask"; cd "$conv" && with_jvm "$cdbupd" --root "$staged" app.cdb >"$dir/cdbupd.out" 2>&1)
  status=$?
  [ "$status" = 0 ] && ok || fail "cdbupd-$mask" "exit $status" "$(tail -3 "$dir/cdbupd.out")"
  made=("$conv/app.cdb" "$conv/app.tcf" "$conv/tcfopts.dat" "$conv/appcfg_pkb.c" "$conv/appcfg_pkb.h"
        "$conv/appcfg.h" "$conv/appcfg.cmd")
  has_mode "cdbupd-new-$mask" "$new" "${made[@]}"
  backup=$(backup_of "$conv/app.cdb")
  has_mode "cdbupd-backup-$mask" 620 "${backup:-$conv/no-backup}"

  # A second conversion of the same application writes over tcfopts.dat,
  # the chip-support sources and the generator's files: their modes stay.
  mv "$backup" "$conv/app.cdb"
  rm -f "$conv/app.tcf"
  chmod 0604 "$conv/tcfopts.dat" "$conv/appcfg_pkb.c" "$conv/appcfg_pkb.h" "$conv/appcfg.h" "$conv/appcfg.cmd"
  (umask "$mask"; cd "$conv" && with_jvm "$cdbupd" --root "$staged" app.cdb >"$dir/cdbupd2.out" 2>&1)
  status=$?
  [ "$status" = 0 ] && ok || fail "cdbupd-again-$mask" "exit $status" "$(tail -3 "$dir/cdbupd2.out")"
  has_mode "cdbupd-replaced-$mask" 604 "$conv/tcfopts.dat" "$conv/appcfg_pkb.c" "$conv/appcfg_pkb.h" \
    "$conv/appcfg.h" "$conv/appcfg.cmd"
  has_mode "cdbupd-again-new-$mask" "$new" "$conv/app.cdb" "$conv/app.tcf"

  # cfgupdate: the modules come back into a new database of the new mode.
  upd=$dir/upd
  mkdir -p "$upd"
  cp "$examples/apps/xmods/k95xx_filtered.cdb" "$upd/filtered.cdb"
  chmod 0640 "$upd/filtered.cdb"
  (umask "$mask"; with_jvm "$staged/bin/cfgupdate" "$upd/filtered.cdb" >"$dir/cfgupdate.out" 2>&1)
  status=$?
  [ "$status" = 0 ] && ok || fail "cfgupdate-$mask" "exit $status" "$(tail -3 "$dir/cfgupdate.out")"
  has_mode "cfgupdate-new-$mask" "$new" "$upd/filtered.cdb" "$upd/filtered.tcf" "$upd/tcfopts.dat"
  backup=$(backup_of "$upd/filtered.cdb")
  has_mode "cfgupdate-backup-$mask" 640 "${backup:-$upd/no-backup}"

  # newconfig: the starter script and its options file are new files.
  starter=$dir/starter
  mkdir -p "$starter"
  (umask "$mask"; with_jvm "$staged/bin/newconfig" --select halvik.dsk8977 --accept --name board --out "$starter" \
     >"$dir/newconfig.out" 2>&1)
  status=$?
  [ "$status" = 0 ] && ok || fail "newconfig-$mask" "exit $status" "$(tail -3 "$dir/newconfig.out")"
  has_mode "newconfig-new-$mask" "$new" "$starter/board.tcf" "$starter/board.tco"
done
finish
