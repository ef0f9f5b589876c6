#!/usr/bin/env bash
# Every database of the sample installation and the sample applications loads.
# usage: examples_load.sh CDBTOOL EXAMPLES_DIR
set -u
tool=$1
examples=$2
passed=0
failed=0
while IFS= read -r -d '' file; do
    if messages=$("$tool" check "$file" 2>&1); then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $file"
        echo "$messages"
    fi
done < <(find "$examples" -name '*.cdb' -print0 | sort -z)
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
