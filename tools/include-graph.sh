#!/usr/bin/env bash
# Prints which product folder includes which (with the number of #include lines), and fails
# when an include runs against the one-way order of the libraries:
#   app -> ui -> {logview, tail}; tail -> {logfile, text, settings, desktop};
#   settings -> none of ours; logview -> none of ours
# (each folder may include what the folders below it include).
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A below=(
    [app]="ui logview tail settings desktop logfile text"
    [ui]="logview tail settings desktop logfile text"
    [logview]=""
    [tail]="settings desktop logfile text"
    [settings]=""
    [desktop]=""
    [text]=""
    [logfile]=""
)

status=0
edges=$(for from in "${!below[@]}"; do
    git ls-files "$from/*.cpp" "$from/*.h" | xargs -r grep -ho '^#include "[a-z]*/' |
        sed -e 's/^#include "//' -e 's#/$##' | grep -vx "$from" | sed "s/^/$from /" || true
done | sort | uniq -c)
while read -r count from to; do
    [ -n "$from" ] || continue
    if [[ " ${below[$from]} " == *" $to "* ]]; then
        printf '%-9s -> %-9s %4d\n' "$from" "$to" "$count"
    else
        printf '%-9s -> %-9s %4d   AGAINST THE ORDER\n' "$from" "$to" "$count"
        status=1
    fi
done <<<"$edges"
exit $status
