#!/usr/bin/env bash
# Builds the Debian package from the build folder with cpack and checks it as dpkg and a
# packager would see it: its name and control fields, that it holds exactly what
# `cmake --install` installs with Debian's owners and modes, its copyright file, changelog and
# manual page, that the program it installs starts, saves and ends, and that lintian finds no
# error in it.
# Arguments: the quorvel binary, the build directory, the source directory.
set -euo pipefail
build_dir=$(realpath "$2")
source_dir=$(realpath "$3")

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian man; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

work=$(mktemp -d)
program=
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if ! cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB failed" >&2
    exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$work/out/quorvel_${version}_$arch.deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") in: $(ls "$work/out")" >&2; exit 1; }

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
while read -r name value; do
    [ "$(field "$name")" = "$value" ] || fail "control field $name is '$(field "$name")', expected '$value'"
done <<EOF
Package quorvel
Version $version
Architecture $arch
Section utils
Priority optional
EOF
[ -n "$(field Maintainer)" ] || fail "the package names no maintainer"
description=$(field Description)
[ "$(wc -l <<<"$description")" -gt 1 ] || fail "the description has no text below its synopsis"
# The libraries come from dpkg-shlibdeps, the font and Qt's translations are named by us.
depends=$(field Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
for package in libqt6widgets6 libqt6core6 libc6 fonts-noto-cjk fonts-symbola qt6-translations-l10n; do
    grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done
# Qt's Wayland plugin is recommended, not required: XWayland does without it.
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)', expected qt6-wayland"

# Contents: exactly the installed files, owned by root, with the modes Debian expects.
DESTDIR=$work/installed cmake --install "$build_dir" --prefix /usr >/dev/null
expected=$(cd "$work/installed" && find . ! -type d | sed 's|^\./|/|' | sort)
listing=$(dpkg-deb -c "$deb")
packaged=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sed 's|^\./|/|' | sort)
if [ "$packaged" != "$expected" ]; then
    fail "the package does not hold what cmake --install installs (< installed, > packaged):"
    diff <(echo "$expected") <(echo "$packaged") >&2 || true
fi
while read -r mode owner _ _ _ path; do
    case $mode in
    d*) wanted=drwxr-xr-x ;;
    *) [ "$path" = ./usr/bin/quorvel ] && wanted=-rwxr-xr-x || wanted=-rw-r--r-- ;;
    esac
    [ "$mode" = "$wanted" ] || fail "$path has mode $mode, expected $wanted"
    [ "$owner" = root/root ] || fail "$path is owned by $owner"
done <<<"$listing"

root=$work/root
dpkg -x "$deb" "$root"
doc=$root/usr/share/doc/quorvel

# The copyright file is machine-readable and carries the licence's terms whole.
head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not in the machine-readable format"
grep -q '^License: Expat$' "$doc/copyright" || fail "the copyright file names no Expat licence"
licence_terms() { sed -n '/^Permission/,$p' "$source_dir/LICENSE" | sed '/^$/d'; }
copyright_terms() { sed -n '/^ Permission/,$p' "$doc/copyright" | sed 's/^ //; /^\.$/d'; }
[ "$(licence_terms)" = "$(copyright_terms)" ] || fail "the copyright file's terms differ from LICENSE"
cmp -s "$source_dir/LICENSE" "$doc/LICENSE" || fail "doc/LICENSE is not the project's LICENSE"

# The changelog is a Debian changelog whose latest entry is the packaged version.
gzip -t "$doc/changelog.gz" || fail "changelog.gz is not gzip data"
zcat "$doc/changelog.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1) || fail "dpkg-parsechangelog: $logged"
[ "$logged" = "$version" ] || fail "the changelog's version is '$logged', expected $version"

# The manual page: compressed, clean for man and groff, with the sections a user looks for.
page=$root/usr/share/man/man1/quorvel.1.gz
gzip -t "$page" || fail "the manual page is not gzip data"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
    fail "man cannot show the page: $warnings"
[ -z "$warnings" ] || fail "man --warnings remarks: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
for heading in NAME SYNOPSIS DESCRIPTION 'SETTINGS FILE' SIGNALS FILES 'EXIT STATUS'; do
    grep -qx "$heading" <<<"$text" || fail "the manual page has no $heading section"
done
for word in Quorvel.ini '\[COLOR\]' '\[TAIL\]' '\[SCREEN\]' '\[KEYWORD\]' '\[FONT\]' \
    SIGTERM SIGINT SIGHUP 'session ends'; do
    grep -q "$word" <<<"$text" || fail "the manual page does not mention $word"
done

# The installed program starts from the extracted tree, writes its default settings in the
# folder it was started in and ends in order on SIGTERM. It takes SIGTERM over from its first
# line on, before it writes the settings; the kernel shows that in the mask of caught signals,
# once the process runs the program (until then it is this shell's copy, which catches SIGTERM
# for its trap).
catches_sigterm() { # pid
    local mask
    [ "$(readlink "/proc/$1/exe")" = "$(realpath "$root/usr/bin/quorvel")" ] || return 1
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (((16#$mask >> (15 - 1)) & 1))
}
mkdir -p "$work/start" "$work/runtime"
chmod 700 "$work/runtime"
(cd "$work/start" && exec env -u LANGUAGE QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
    XDG_RUNTIME_DIR="$work/runtime" HOME="$work" "$root/usr/bin/quorvel") 2>"$work/stderr" &
program=$!
for ((i = 0; i < 200; i++)); do
    [ -s "$work/start/Quorvel.ini" ] && catches_sigterm "$program" && break
    sleep 0.1
done
if [ ! -s "$work/start/Quorvel.ini" ] || ! catches_sigterm "$program"; then
    fail "the installed program did not start: $(cat "$work/stderr")"
else
    kill -TERM "$program"
    code=0
    wait "$program" || code=$?
    program=
    [ "$code" -eq 0 ] || fail "the installed program ended with $code on SIGTERM: $(cat "$work/stderr")"
    grep -q '^\[SCREEN\]' "$work/start/Quorvel.ini" || fail "the settings file has no [SCREEN] section"
fi

# lintian's errors are what Debian refuses; infos and warnings are shown, not fatal.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$report" ] || echo "$report"
if grep -q '^E: ' <<<"$report"; then
    fail "lintian reports errors"
fi

exit $status
