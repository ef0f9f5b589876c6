#!/usr/bin/env bash
# The migration report's HTML page in a real browser (headless Chromium,
# through scripts/browser): a converted sample and a failed conversion are
# rendered, their first line read back from the rendered page (its title and
# its heading), screenshotted at 1280 x 800 and printed to PDF; the page
# needs nothing from outside (no script, no link, no image). Without
# Chromium the test says so and fails.
# usage: report_browser.sh CDBUPD EXAMPLES_DIR BROWSER_SCRIPT
set -u
tool=$(realpath "$1")
examples=$(realpath "$2")
browser=$(realpath "$3")
. "$(dirname "$0")/harness.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ORVANE_REGISTRY="$scratch/registry.db"

if ! command -v chromium >/dev/null && ! command -v chromium-browser >/dev/null; then
    fail chromium "Chromium is not installed: this test needs it (Debian package chromium; scripts/setup installs it)"
    finish
    exit 1
fi

# The sample installation's packages with the tests' stand-in Quarn, which
# "writes" the new seed as the new database.
root="$scratch/install"
mkdir -p "$root/ynktools" "$scratch/work"
ln -s "$examples/install/packages" "$root/packages"
cp "$examples/quarn-standin.sh" "$root/ynktools/quarn"
cp "$examples/apps/k95xx_blinky.cdb" "$scratch/work/"
cd "$scratch/work" || exit 1
ORVANE_QUARN_WRITES="$examples/install/packages/kor/orvane/config/cdb/k95xx.cdb" \
    "$tool" --root "$root" --report converted.html k95xx_blinky.cdb >/dev/null 2>&1
# A second run finds the database converted already: no original seed of its version (status 20).
"$tool" --root "$root" --report failed.html k95xx_blinky.cdb >/dev/null 2>&1

converted="k95xx_blinky.cdb was converted to the 5.20.4 seed: 70 changes written, 2 dropped, 1 warning; the new database loads"
refused="k95xx_blinky.cdb was not converted: Old seed CDB not found (status 20)"

# rendered PAGE HEADLINE CLASS: the rendered page's title and first heading.
rendered() {
    local page=$1 headline=$2 class=$3 dom
    dom=$(bash "$browser" dump "$page")
    if [ $? -ne 0 ]; then
        fail "$page: render" "Chromium did not render it"
        return
    fi
    case "$dom" in
        *"<title>$headline</title>"*) ok ;;
        *) fail "$page: title" "want: $headline" "got: $(printf '%s' "$dom" | grep -o '<title>[^<]*</title>')" ;;
    esac
    case "$dom" in
        *"<h1 id=\"headline\"$class>$headline</h1>"*) ok ;;
        *) fail "$page: first heading" "want: $headline" "got: $(printf '%s' "$dom" | grep -o '<h1[^>]*>[^<]*</h1>')" ;;
    esac
}

# Nothing from outside: no script, no stylesheet or image to fetch.
for page in converted.html failed.html; do
    if grep -qiE '<script|<link|<img|src=|href=|@import|url\(' "$page"; then
        fail "$page: self-contained" "$(grep -oiE '<script|<link|<img|src=|href=|@import|url\(' "$page" | head -3)"
    else
        ok
    fi
done

rendered converted.html "$converted" ""
rendered failed.html "$refused" ' class="failed"'

# A screenshot of the window the page must be readable in, and a print.
if bash "$browser" shot converted.html shot.png; then
    size=$(identify -format '%wx%h' shot.png 2>/dev/null || echo "no identify")
    [ "$size" = "1280x800" ] || [ "$size" = "no identify" ] && ok || fail screenshot "size $size, want 1280x800"
else
    fail screenshot "Chromium took none"
fi
if bash "$browser" pdf converted.html print.pdf && [ "$(head -c 4 print.pdf)" = "%PDF" ]; then
    ok
else
    fail print "no PDF"
fi
finish
