# Test support for shell scripts (sourced): the server processes a run
# started, found as test_servers.h finds them, by their program and by the
# scratch registry in their environment, never by a command line (which
# other runs' servers share). Reads /proc; signals nothing.

# orv_servers PROGRAM REGISTRY: the pids, one a line, of the running
# processes (not zombies) of PROGRAM whose ORVANE_REGISTRY is REGISTRY.
orv_servers() {
  local program registry=$2 proc pid exe state
  program=$(realpath "$1" 2>/dev/null || echo "$1")
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    [ "$exe" = "$program" ] || [ "$exe" = "$program (deleted)" ] || continue
    grep -qzxF "ORVANE_REGISTRY=$registry" "$proc/environ" 2>/dev/null || continue
    state=$(sed 's/.*) //' "$proc/stat" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ] && echo "$pid"
  done
  return 0
}
