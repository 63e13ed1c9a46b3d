#!/usr/bin/env bash
# Brings the terminal's translation sources up to date with the code (Qt's lupdate, from the
# Debian package qt6-l10n-tools): new texts appear in them unfinished, to be translated (with Qt
# Linguist or in the file itself), and texts the code no longer has are dropped.
#   scripts/update-translations.sh           updates src/cli/translations/*.ts
#   scripts/update-translations.sh --check   fails when they are not up to date or not all
#                                            translated (a test runs this)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lupdate="${LUPDATE:-/usr/lib/qt6/bin/lupdate}"
[ -x "$lupdate" ] || lupdate="$(command -v lupdate)"
dir="$root/src/cli/translations"
out="$dir"
if [ "${1:-}" = "--check" ]; then
    out="$(mktemp -d)"
    trap 'rm -rf "$out"' EXIT
    cp "$dir"/*.ts "$out/"
fi
update() {  # source language, target language, .ts file, source folders...
    local source="$1" target="$2" ts="$3"
    shift 3
    "$lupdate" -silent -no-obsolete -locations none -source-language "$source" \
        -target-language "$target" -I "$root/src" "$@" -ts "$out/$ts"
}
# The terminal's own texts (context Cli), written in English.
update en zh_CN quorvix-cli_zh_CN.ts "$root/src/cli"
# The texts the jobs show the window (context Quorvix), written in Chinese.
update zh_CN en quorvix_en.ts "$root/src/app" "$root/src/download"

if [ "$out" != "$dir" ]; then
    status=0
    for ts in "$dir"/*.ts; do
        name="$(basename "$ts")"
        if ! diff -q "$ts" "$out/$name" >/dev/null; then
            echo "$name is not up to date with the code: run scripts/update-translations.sh" >&2
            diff "$ts" "$out/$name" >&2 || true
            status=1
        fi
        if grep -q 'type="unfinished"' "$out/$name"; then
            echo "$name has texts without a translation" >&2
            status=1
        fi
    done
    exit $status
fi
