#!/usr/bin/env bash
# debian13.sh COMMAND [ARGS...]
#
# A Debian 13 (trixie) root beside the host, to build and test Pellory as a
# Debian 13 user would, against that release's desktop (GCC 14, Qt 6.8, KWin 6).
# One root and one build folder serve every use:
#
#   create           make the root with debootstrap (once), then install into it
#                    what the build and the tests need, through the project's own
#                    scripts/install-deps.sh, plus EXTRA_PACKAGES below
#   build            create, then `make build` inside the root into its own folder
#   test [LABEL...]  build, then run each ctest label inside the root (default:
#                    unit kwin) and say how long every step took
#   run [--] CMD...  run CMD inside the root
#   shell            an interactive shell inside the root
#   remove           delete the root and its build folder
#
# Run as root (debootstrap, chroot and mounts need it). Everything inside the
# root runs in a private mount namespace of its own: the bind mounts (/proc,
# /sys, /dev with /dev/pts and /dev/shm, the source tree, the build folder, the
# runtime folder, each at the same path inside as outside) and a fresh /tmp
# exist only while it runs. They are unmounted when it ends and vanish with the
# namespace even when it is killed, so nothing stays mounted under the build
# folder for an `rm -rf` to walk into the host's /dev or source tree.
#
#   PELLORY_DEBIAN13_DIR     holds root/ and build/ (default: build/debian13 here)
#   PELLORY_DEBIAN13_MIRROR  Debian mirror (default: the one the host's apt uses)
#   JOBS                     parallel build jobs (default: nproc)
set -euo pipefail

# Packages the root gets beyond install-deps.sh's: add other desktops' packages
# here, so that one root serves them all.
EXTRA_PACKAGES=()

suite=trixie
src=$(cd "$(dirname "$(realpath "$0")")/.." && pwd)
dir=$(realpath -m "${PELLORY_DEBIAN13_DIR:-$src/build/debian13}")
root=$dir/root
build=$dir/build
done_mark=$root/.pellory-root-complete

say() { echo "debian13: $*" >&2; }
die() { say "$*"; exit 1; }

usage() {
    sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0" >&2
    exit 2
}

# The host's Debian mirror, as its apt sources name it for the host's release.
host_mirror() {
    local codename uri
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    uri=$(apt-get indextargets --format '$(REPO_URI)' "Release: $codename" 'Identifier: Packages' 2>/dev/null | head -n 1)
    echo "${uri:-http://deb.debian.org/debian/}"
}

# The runtime folder (XDG_RUNTIME_DIR) shared with the host, so that host
# clients reach sockets of a session running in the root.
runtime_dir() {
    if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ]; then
        echo "$XDG_RUNTIME_DIR"
    else
        local fallback=/tmp/pellory-debian13-runtime-$(id -u)
        mkdir -p -m 0700 "$fallback"
        echo "$fallback"
    fi
}

# No mount may be left below PATH before it is deleted: the deletion would
# walk into the mounted tree.
remove_tree() {
    local path=$1
    if awk -v p="$path" '$5 == p || index($5, p "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
        die "something is still mounted under $path (see findmnt -R $path); unmount it first (umount -R)"
    fi
    rm -rf --one-file-system -- "$path"
}

# inside [--] CMD...: CMD in the root, in a private mount namespace (see above).
inside() {
    [ "${1:-}" = "--" ] && shift
    [ -f "$done_mark" ] || die "no Debian 13 root at $root yet: run $0 create"
    local cwd=$PWD runtime
    case "$cwd/" in "$src/"* | "$build/"*) ;; *) cwd=$src ;; esac
    runtime=$(runtime_dir)
    mkdir -p "$build"
    PELLORY_INSIDE_ROOT=$root PELLORY_INSIDE_SRC=$src PELLORY_INSIDE_BUILD=$build \
        PELLORY_INSIDE_RUNTIME=$runtime PELLORY_INSIDE_CWD=$cwd \
        unshare --mount --propagation private -- bash "$src/scripts/debian13.sh" __enter "$@"
}

# Runs as the first process of the private mount namespace.
enter() {
    local root=$PELLORY_INSIDE_ROOT mounted=() target name
    unmount_all() {
        local i
        for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
            umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" || true
        done
    }
    trap unmount_all EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    bind() { # SOURCE [TARGET]: bind SOURCE at TARGET inside the root (default: the same path)
        target=$root${2:-$1}
        mkdir -p "$target"
        mount --rbind "$1" "$target"
        mounted+=("$target")
    }
    # /dev's recursive bind brings /dev/pts and /dev/shm along.
    bind /proc
    bind /sys
    bind /dev
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
    mounted+=("$root/tmp")
    # Xwayland and Xvfb refuse a socket folder that is not sticky and open to all.
    mkdir -p "$root/tmp/.X11-unix"
    chmod 1777 "$root/tmp/.X11-unix"
    bind "$PELLORY_INSIDE_RUNTIME"
    bind "$PELLORY_INSIDE_SRC"
    case "$PELLORY_INSIDE_BUILD/" in "$PELLORY_INSIDE_SRC/"*) ;; *) bind "$PELLORY_INSIDE_BUILD" ;; esac
    cp -L --remove-destination /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

    local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
        LANG=C.UTF-8 TERM="${TERM:-dumb}" XDG_RUNTIME_DIR="$PELLORY_INSIDE_RUNTIME")
    for name in DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS JOBS $(compgen -v PELLORY_); do
        case "$name" in PELLORY_INSIDE_* | PELLORY_DEBIAN13_*) continue ;; esac
        [ -n "${!name:-}" ] && environment+=("$name=${!name}")
    done
    local status=0
    chroot "$root" /usr/bin/env -i "${environment[@]}" /bin/bash -c 'cd -- "$1" && shift && exec "$@"' \
        debian13 "$PELLORY_INSIDE_CWD" "$@" || status=$?
    exit "$status"
}

# Seconds since the epoch, with tenths.
now() { date +%s.%N; }
took() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.0f s", b - a }'; }

# The root itself: debootstrap into a folder beside it, renamed once complete,
# so an interrupted run leaves nothing that looks finished.
bootstrap() {
    if [ -f "$done_mark" ]; then
        say "root present at $root"
        return 0
    fi
    command -v debootstrap >/dev/null || die "debootstrap is missing: apt-get install debootstrap (or run scripts/install-deps.sh)"
    local mirror=${PELLORY_DEBIAN13_MIRROR:-$(host_mirror)} partial=$root.partial
    [ -e "$root" ] && remove_tree "$root"
    [ -e "$partial" ] && remove_tree "$partial"
    mkdir -p "$dir"
    say "debootstrap --variant=minbase $suite $partial $mirror"
    # debootstrap mounts /proc and /sys in the new root; in a namespace of its
    # own they cannot outlive it.
    if ! unshare --mount --propagation private -- \
        debootstrap --variant=minbase "$suite" "$partial" "$mirror" >"$dir/debootstrap.log" 2>&1; then
        tail -n 20 "$dir/debootstrap.log" >&2
        [ -f "$partial/debootstrap/debootstrap.log" ] && tail -n 20 "$partial/debootstrap/debootstrap.log" >&2
        die "debootstrap failed (whole log: $dir/debootstrap.log)"
    fi
    # Packages' scripts must not start services in the root.
    printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
    chmod 755 "$partial/usr/sbin/policy-rc.d"
    mv "$partial" "$root"
    touch "$done_mark"
}

# apt's progress goes to a log, shown when it fails.
dependencies() {
    local log=$dir/dependencies.log
    say "installing the dependencies in the root (log: $log)"
    local extra=(true)
    [ ${#EXTRA_PACKAGES[@]} -eq 0 ] ||
        extra=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${EXTRA_PACKAGES[@]}")
    if ! { inside bash "$src/scripts/install-deps.sh" && inside "${extra[@]}"; } >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        die "installing the dependencies in the root failed (whole log: $log)"
    fi
}

# The root runs tests; the benchmarks run on the host, so building them here
# would only lengthen every CI run.
build_inside() {
    inside make -C "$src" --no-print-directory build BUILD="$build" JOBS="${JOBS:-$(nproc)}" \
        CMAKE_ARGS=-DPELLORY_BENCHMARKS=OFF
}

# test [LABEL...]: every step timed; every label runs even when one fails.
run_tests() {
    local labels=("$@") timings=() t status=0 label
    [ ${#labels[@]} -gt 0 ] || labels=(unit kwin)
    t=$(now); bootstrap; timings+=("debootstrap $(took "$t")")
    t=$(now); dependencies; timings+=("dependencies $(took "$t")")
    t=$(now); build_inside; timings+=("build $(took "$t")")
    for label in "${labels[@]}"; do
        say "ctest -L $label"
        t=$(now)
        if inside bash -c 'cd "$1" && ctest -L "$2" --output-on-failure -j "$3" --timeout 600' \
            ctest "$build" "$label" "${JOBS:-$(nproc)}"; then
            timings+=("tests '$label' $(took "$t"): passed")
        else
            timings+=("tests '$label' $(took "$t"): FAILED")
            status=1
        fi
    done
    for t in "${timings[@]}"; do say "$t"; done
    return "$status"
}

# One command at a time changes the root or the build.
lock() {
    mkdir -p "$dir"
    exec 9>"$dir/lock"
    if ! flock -n 9; then
        say "waiting for another $0 working on $dir"
        flock 9
    fi
}

command=${1:-}
[ $# -gt 0 ] && shift
if [ "$command" = __enter ]; then
    enter "$@"
fi
[ -n "$command" ] || usage
[ "$(id -u)" -eq 0 ] || die "run as root: debootstrap, chroot and mounts need it"
unshare --mount --propagation private true 2>/dev/null ||
    die "cannot make a private mount namespace (unshare --mount): this needs CAP_SYS_ADMIN"
case "$command" in
    create) lock; t=$(now); bootstrap; say "debootstrap $(took "$t")"
            t=$(now); dependencies; say "dependencies $(took "$t")" ;;
    build) lock; bootstrap; dependencies; t=$(now); build_inside; say "build $(took "$t")" ;;
    test) lock; run_tests "$@" ;;
    run) [ $# -gt 0 ] || usage; inside "$@" ;;
    shell) inside bash -i ;;
    remove) lock; [ -e "$root" ] && remove_tree "$root"; [ -e "$build" ] && remove_tree "$build"
            [ -e "$root.partial" ] && remove_tree "$root.partial"; say "removed $root and $build" ;;
    *) usage ;;
esac
