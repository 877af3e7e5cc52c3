#!/usr/bin/env bash
# Sets up a Debian 12 machine for Quorvel, builds it and runs it or its tests.
#   ./build.sh run        install what is missing, build, start the program
#   ./build.sh test       install what is missing, build, run every test (CTest summary)
#   ./build.sh sanitize   the same tests, built with AddressSanitizer and UBSan
#   ./build.sh tsan       the tests of the threads that read logs and of the view, built with
#                         ThreadSanitizer
#   ./build.sh fuzz [s]   build the libFuzzer targets and run each for s seconds (default 30)
#   ./build.sh bench      build and run the benchmarks
#   ./build.sh format     check that every source follows .clang-format
#   ./build.sh deps       print which folder includes which; fails on an include against the order
#   ./build.sh package    build the Debian package build-package/quorvel_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")"

run_packages=(qt6-base-dev libgl-dev fonts-noto-cjk fonts-symbola qt6-translations-l10n)
build_packages=(build-essential cmake ninja-build pkg-config)
package_packages=(dpkg-dev file)
test_packages=(xvfb xauth openbox xdotool wmctrl x11-utils desktop-file-utils appstream
    libbenchmark-dev clang libclang-rt-14-dev locales lintian weston xwayland qt6-wayland
    fonts-dejavu-core libsm-dev libice-dev xclip logrotate python3-pyatspi dbus at-spi2-core
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng "${package_packages[@]}")

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

configure() {  # dir, extra cmake arguments...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON "$@"
}

configure_and_build() {  # dir, extra cmake arguments...
    configure "$@"
    cmake --build "$1" --parallel
}

jobs=$(nproc)
case "${1:-run}" in
run)
    install_missing "${build_packages[@]}" "${run_packages[@]}"
    configure build
    # Only the program: the tests and benchmarks are built by the commands that run them.
    cmake --build build --parallel --target quorvel
    exec ./build/app/quorvel
    ;;
test)
    install_missing "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}"
    configure_and_build build
    ctest --test-dir build --output-on-failure --parallel "$jobs"
    ;;
sanitize)
    install_missing "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}"
    configure_and_build build-asan -DQUORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs"
    ;;
tsan)
    install_missing "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}"
    configure_and_build build-tsan -DQUORVEL_TSAN=ON -DCMAKE_BUILD_TYPE=Debug
    # The tests start writer processes from a process that has threads already.
    export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0"
    # Qt's threads run on its own event dispatcher, not on GLib's: Debian's GLib is built
    # without ThreadSanitizer, and its main contexts and slice allocator hand memory between
    # threads behind locks it cannot see. Nothing of Quorvel's uses GLib.
    export QT_NO_GLIB=1
    # The tests whose code runs on more than one thread: the follower and its workers, the
    # opening scan, the window that takes their batches, and the view.
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" \
        -R '^test_(follower|followerthread|backgroundscan|tailscan|textstream|openclose|mainwindow|logview|logviewwidget|logmodel|reading|styling|codepage|app)$'
    ;;
fuzz)
    install_missing "${build_packages[@]}" clang libclang-rt-14-dev
    configure_and_build build-fuzz -DQUORVEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
    seconds=${2:-30}
    for target in build-fuzz/fuzz_*; do
        [ -x "$target" ] || continue
        name=$(basename "$target")
        corpus="build-fuzz/corpus-$name"
        mkdir -p "$corpus"
        # New finds go to the build's corpus; the committed seeds (inputs that once were slow or
        # failed) are read at every run.
        seeds=()
        [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
        "$target" -max_total_time="$seconds" -rss_limit_mb=4096 -artifact_prefix=build-fuzz/ \
            "$corpus" "${seeds[@]}"
    done
    ;;
bench)
    install_missing "${build_packages[@]}" "${run_packages[@]}" libbenchmark-dev \
        xvfb xauth openbox xdotool wmctrl python3-pyatspi dbus at-spi2-core orca \
        speech-dispatcher speech-dispatcher-espeak-ng espeak-ng xterm
    configure_and_build build -DCMAKE_BUILD_TYPE=Release
    for b in build/bench/bench_*; do [ -x "$b" ] && "$b"; done
    bash bench/open_vs_wc.sh build 4 7 warm
    if [ -w /proc/sys/vm/drop_caches ]; then bash bench/open_vs_wc.sh build 1 7 cold; fi
    if command -v xvfb-run >/dev/null; then bash bench/open_vs_wc.sh build 1 7 window; fi
    bash bench/follow_cpu.sh build
    bash bench/follow_lag.sh build
    SIZE=640x480 bash bench/follow_vs_xterm.sh build
    SIZE=1280x1000 bash bench/follow_vs_xterm.sh build
    bash bench/orca_speech.sh build
    ;;
package)
    install_missing "${build_packages[@]}" "${run_packages[@]}" "${package_packages[@]}"
    configure_and_build build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    (cd build-package && cpack -G DEB)
    ;;
deps)
    tools/include-graph.sh
    ;;
format)
    install_missing clang-format
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
    ;;
*)
    echo "usage: $0 run|test|sanitize|tsan|fuzz [seconds]|bench|format|package" >&2
    exit 2
    ;;
esac
