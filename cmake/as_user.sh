#!/usr/bin/env bash
# Test helper: runs a test program (with its arguments) as an unprivileged
# user, so that the rules for read-only files and unreadable folders are
# tested whole; root would pass every permission check. CTest runs it for
# the tests labelled "unprivileged" (see orv_test in cmake/Orvane.cmake).
#
# Not root: the program runs as it is. Root: it runs as ORV_TEST_USER
# (default nobody) through setpriv, with a scratch TMPDIR, HOME and
# XDG_RUNTIME_DIR of that user's own; when that user cannot reach the
# program or the working folder (a tree below a private home), in a new user
# namespace instead, where the process keeps no capability over the
# machine's files. When neither can be done it says why and exits 77, which
# CTest reports as skipped (never as passed).
set -u

skip() {
  echo "as_user: $* -- the tests of permissions are skipped" >&2
  exit 77
}

[ $# -gt 0 ] || { echo "usage: as_user.sh PROGRAM [ARG]..." >&2; exit 2; }
if [ "$(id -u)" != 0 ]; then
  exec "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orv-as-user.XXXXXX") || skip "no scratch folder"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp" "$scratch/home" "$scratch/run"
chmod 0755 "$scratch"
chmod 0700 "$scratch/run"

user=${ORV_TEST_USER:-nobody}
runner=()
why="there is no user $user"
if ! command -v setpriv >/dev/null; then
  why="setpriv (util-linux) is missing"
elif uid=$(id -u "$user" 2>/dev/null) && [ "$uid" != 0 ]; then
  why="$user cannot read $1 or the folder the test runs in"
  gid=$(id -g "$user")
  as_user=(setpriv "--reuid=$uid" "--regid=$gid" --clear-groups --)
  # The user must reach the program, its script (for "bash SCRIPT") and the
  # folder the test runs in.
  program=$(command -v "$1")
  reach=("$program")
  [ $# -gt 1 ] && [ -f "$2" ] && reach+=("$2")
  reachable=true
  for f in "${reach[@]}"; do "${as_user[@]}" test -r "$f" || reachable=false; done
  if $reachable && "${as_user[@]}" test -x "$program" -a -r . -a -x .; then
    chown -R "$uid:$gid" "$scratch/tmp" "$scratch/home" "$scratch/run"
    runner=("${as_user[@]}")
    how="as $user (uid $uid)"
  fi
fi
if [ ${#runner[@]} -eq 0 ]; then
  if unshare --user -- true 2>/dev/null; then
    runner=(unshare --user --)
    how="in a user namespace ($why)"
  else
    skip "running as root; $why, and unshare --user is refused"
  fi
fi

echo "as_user: running $(basename "$1") $how" >&2
TMPDIR=$scratch/tmp HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run \
  XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share \
  "${runner[@]}" "$@"
status=$?
exit "$status"
