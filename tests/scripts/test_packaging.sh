#!/usr/bin/env bash
# Installs the build into a scratch root and checks that the program, its desktop entry, its
# icons and its AppStream metainfo land where desktops and software centres look for them,
# agree with each other, and pass the freedesktop validators without a single remark.
# Arguments: the quorvel binary, the build directory, the source directory.
set -euo pipefail
binary=$1
build_dir=$2
source_dir=$3

app_id=org.quorvel.quorvel
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

root=$(mktemp -d)
install_log=$(mktemp)
trap 'rm -rf "$root" "$install_log"' EXIT
if ! DESTDIR=$root cmake --install "$build_dir" --prefix /usr >"$install_log" 2>&1; then
    cat "$install_log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi
share=$root/usr/share
desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml

# Exactly these files, nothing misplaced beside them.
expected=$(
    sort <<EOF
/usr/bin/quorvel
/usr/share/applications/$app_id.desktop
/usr/share/doc/quorvel/LICENSE
/usr/share/doc/quorvel/README.md
/usr/share/doc/quorvel/changelog.gz
/usr/share/doc/quorvel/copyright
/usr/share/icons/hicolor/16x16/apps/$app_id.png
/usr/share/icons/hicolor/32x32/apps/$app_id.png
/usr/share/icons/hicolor/48x48/apps/$app_id.png
/usr/share/icons/hicolor/scalable/apps/$app_id.svg
/usr/share/man/man1/quorvel.1.gz
/usr/share/metainfo/$app_id.metainfo.xml
EOF
)
installed=$(cd "$root" && find . ! -type d | sed 's|^\.||' | sort)
if [ "$installed" != "$expected" ]; then
    echo "FAIL: installed files differ from the expected layout (< expected, > installed):" >&2
    diff <(echo "$expected") <(echo "$installed") >&2 || true
    exit 1
fi

if [ ! -x "$root/usr/bin/quorvel" ] || ! cmp -s "$binary" "$root/usr/bin/quorvel"; then
    fail "bin/quorvel is not the built program"
fi

# desktop-file-validate prints nothing for an entry it has no remark on.
if ! report=$(desktop-file-validate "$desktop" 2>&1); then
    fail "desktop-file-validate rejects the entry: $report"
elif [ -n "$report" ]; then
    fail "desktop-file-validate remarks: $report"
fi

# --pedantic shows every remark; each one starts with its severity letter. The metainfo uses
# only what Debian 12's validator (AppStream 0.16) knows, so not one remark is left over.
appstream_clean() { # what, appstreamcli arguments...
    local what=$1 report remarks
    shift
    if ! report=$(appstreamcli "$@" --no-net --pedantic 2>&1); then
        fail "appstreamcli rejects $what: $report"
        return
    fi
    remarks=$(grep -E '^[[:space:]]*[EWIP]: ' <<<"$report" || true)
    [ -z "$remarks" ] || fail "appstreamcli remarks on $what: $report"
}
appstream_clean "the metainfo" validate "$metainfo"
# The tree check also finds the desktop entry the metainfo launches.
appstream_clean "the installed tree" validate-tree "$root"

# The entry starts the program by the name it is installed under with the one file chosen
# (a file manager's "Open With" for text files and logs), and shows our icon.
desktop_value() { # key
    sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$1=//p}" "$desktop"
}
while read -r key value; do
    actual=$(desktop_value "$key")
    [ "$actual" = "$value" ] || fail "desktop entry $key is '$actual', expected '$value'"
done <<EOF
Exec quorvel %f
MimeType text/plain;text/x-log;
TryExec quorvel
Icon $app_id
Name Quorvel
Name\[ja\] Quorvel
EOF
for key in 'Comment' 'Comment\[ja\]' 'Categories'; do
    [ -n "$(desktop_value "$key")" ] || fail "desktop entry has no $key"
done

# The metainfo carries the id its file is named by and announces the version being installed.
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
# It names its developer, the command it provides and the types of file that command opens,
# those of the desktop entry; there is no public repository to name.
grep -q '<developer_name>[^<]' "$metainfo" || fail "metainfo names no developer"
mediatypes=$(desktop_value MimeType | tr ';' '\n' | sed '/^$/d; s|.*|<mediatype>&</mediatype>|' |
    tr -d '\n')
tr -d ' \n' <"$metainfo" | grep -qF "<provides><binary>quorvel</binary>$mediatypes</provides>" ||
    fail "metainfo does not provide the binary quorvel opening $(desktop_value MimeType)"
! grep -q 'type="vcs-browser"' "$metainfo" || fail "metainfo names a repository browser"
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
release=$(cut -d. -f1-3 <<<"$project_version")
# The release is dated as the changelog's latest entry, the day this version was packaged.
changelog_date=$(zcat "$share/doc/quorvel/changelog.gz" | sed -n '0,/^ -- .*>  /s/^ -- .*>  //p')
release_date=$(date -u -d "$changelog_date" +%F) || fail "the changelog's date '$changelog_date' is no date"
grep -q "<release version=\"$release\" date=\"$release_date\">" "$metainfo" ||
    fail "metainfo has no release $release dated $release_date: $(grep '<release ' "$metainfo")"
grep -q "^\.TH QUORVEL 1 $release_date " <(zcat "$share/man/man1/quorvel.1.gz") ||
    fail "the manual page is not dated $release_date"

# Each PNG is as large as the folder it sits in says (width and height from the IHDR chunk).
png_size() { # file -> "width height"
    local header
    header=$(od -An -tx1 -N24 "$1" | tr -d ' \n')
    [ "${header:0:16}" = 89504e470d0a1a0a ] || return 1
    echo "$((16#${header:32:8})) $((16#${header:40:8}))"
}
for size in 16 32 48; do
    png=$share/icons/hicolor/${size}x$size/apps/$app_id.png
    [ "$(png_size "$png")" = "$size $size" ] || fail "$png is not a $size x $size PNG"
done

# The PNGs are rendered from the drawing; a changed drawing needs packaging/icons/render-png.sh.
(cd "$source_dir/packaging/icons" && sha256sum --check --status quorvel.svg.sha256) ||
    fail "quorvel.svg changed since the PNG icons were rendered: run packaging/icons/render-png.sh"

exit $status
