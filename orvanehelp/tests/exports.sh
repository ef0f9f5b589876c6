#!/usr/bin/env bash
# The help control's library defines exactly its four entry points in its
# dynamic symbol table.
set -euo pipefail
lib=$1
expected=$'DllCanUnloadNow\nDllGetClassObject\nDllRegisterServer\nDllUnregisterServer'
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v '^$' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $lib:"; echo "$actual"
  echo "expected:"; echo "$expected"
  exit 1
fi
