#!/usr/bin/env bash
# bare-check.sh --demo DEMO [--deb PACKAGE] FOLDER_TARBALL OUT_DIR
#
# Tries the portable Linux folder (and the Debian package) as a player's bare system has them:
# a minimal Debian root (debootstrap --variant=minbase: no Qt, no fonts, no X libraries) in a
# temporary folder, the folder unpacked into a player's home there, the editor started as that
# player on a virtual display. The display is an Xvfb of this machine, reached from inside the
# root through its abstract socket: nothing of X is installed into the root. The check takes a
# screenshot, moves slot 1's life selector of the demo save (made by DEMO, the demo generator,
# inside the root) and commits, then checks that the save changed and its copy was kept.
# With --deb it then installs the package into the same root with apt and does the same through
# /usr/bin/varnow-editor, whose files go to the player's data folder.
#
# The debootstrap root is made once and kept as a tarball in the cache folder
# (${VARNOW_BARE_CACHE:-~/.cache/varnow-editor-bare}), with the packages apt fetched for the
# Debian package. Nothing outside the temporary folder and the cache is changed; /proc and the
# cache's package folder are mounted into the root and unmounted on every way out.
#
# Exit codes: 0 the check passed; 1 it failed; 3 it cannot run here (not root, a tool or the
# package mirror missing): the reason is printed, the check was not made.
set -euo pipefail

cannot_run() {
    echo "bare-check: cannot run: $*" >&2
    exit 3
}

demo= deb=
while [[ $# -gt 0 ]]; do
    case "$1" in
    --demo) demo="$(realpath "$2")"; shift 2 ;;
    --deb) deb="$(realpath "$2")"; shift 2 ;;
    *) break ;;
    esac
done
if [[ $# -ne 2 || -z "$demo" ]]; then
    echo "usage: bare-check.sh --demo DEMO [--deb PACKAGE] FOLDER_TARBALL OUT_DIR" >&2
    exit 2
fi
tarball="$(realpath "$1")"
out="$2"
mkdir -p "$out"
out="$(realpath "$out")"

[[ "$(id -u)" -eq 0 ]] || cannot_run "debootstrap, chroot and mount need root"
for tool in debootstrap chroot mount umount mountpoint Xvfb xdotool import; do
    command -v "$tool" >/dev/null || cannot_run "$tool is not installed (Debian: debootstrap, xvfb, xdotool, imagemagick)"
done

# The machine's own Debian mirror and release, as its apt sources name them.
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
mirror="$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -n1)"
if [[ -z "$mirror" ]]; then
    mirror="$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)"
fi
[[ -n "$suite" && -n "$mirror" ]] || cannot_run "no Debian release or mirror found in /etc/os-release and the apt sources"

cache="${VARNOW_BARE_CACHE:-$HOME/.cache/varnow-editor-bare}"
mkdir -p "$cache/archives/partial"
work="$(mktemp -d /tmp/varnow-bare.XXXXXX)"
root="$work/root"
xvfb_pid=
mounts=()

cleanup() {
    local status=$?
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    # Anything started inside the root (an editor left running) ends before its mounts go.
    if [[ -d "$root/proc" ]]; then
        for pid in $(ls /proc | grep -E '^[0-9]+$'); do
            [[ "$(readlink "/proc/$pid/root" 2>/dev/null)" == "$root" ]] && kill -9 "$pid" 2>/dev/null
        done
    fi
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
    done
    # The folder goes only when nothing is mounted in it any more.
    if ! grep -q " $work/" /proc/mounts; then
        rm -rf "$work"
    else
        echo "bare-check: $work still has mounts; left in place" >&2
    fi
    exit "$status"
}
trap cleanup EXIT INT TERM

mount_in_root() {   # mount_in_root TARGET MOUNT-ARGUMENTS...
    local target="$1"
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounts+=("$target")
}

# The bare root, made once.
base="$cache/$suite-minbase.tar.gz"
if [[ ! -f "$base" ]]; then
    echo "== debootstrap --variant=minbase $suite (once; kept in $cache)"
    if ! debootstrap --variant=minbase "$suite" "$work/bootstrap" "$mirror" >"$work/debootstrap.log" 2>&1; then
        tail -n 20 "$work/debootstrap.log" >&2
        cannot_run "debootstrap could not build the root from $mirror (see above)"
    fi
    tar -C "$work/bootstrap" -czf "$base.new" .
    mv "$base.new" "$base"
    rm -rf "$work/bootstrap"
fi
mkdir -p "$root"
tar -C "$root" -xzf "$base"
mount_in_root "$root/proc" -t proc proc
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
chroot "$root" useradd -m -s /bin/sh player
uid="$(chroot "$root" id -u player)"
gid="$(chroot "$root" id -g player)"

# The virtual display; its number is the one Xvfb finds free.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display <&"$displayfd" || { cat "$work/xvfb.log" >&2; echo "bare-check: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# as_player COMMAND...: runs in the root as the player, with a player's bare environment.
as_player() {
    chroot --userspec="$uid:$gid" "$root" env -i HOME=/home/player USER=player LANG=C.UTF-8 PATH=/usr/bin:/bin \
        DISPLAY=":$display" "$@"
}

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# start_editor NAME EXECUTABLE: starts the editor as the player (its process in `editor`) and
# waits for its window (in `window`, empty when none came); the time until it was shown goes
# to NAME.times.
editor= window=
start_editor() {
    local name="$1" executable="$2" began ended
    began="$(date +%s%N)"
    as_player "$executable" >>"$work/$name.log" 2>&1 &
    editor=$!
    window="$(timeout 60 xdotool search --sync --onlyvisible --name 'Varnow' 2>/dev/null | head -n1)" || true
    ended="$(date +%s%N)"
    if [[ -n "$window" ]]; then
        echo "$(((ended - began) / 1000000))" >>"$work/$name.times"
    fi
}

stop_editor() {
    kill "$editor" 2>/dev/null || true
    wait "$editor" 2>/dev/null || true
    sleep 0.5
}

# try_editor NAME EXECUTABLE APPDIR [QT_FOLDER]: starts the editor on the demo save (made in
# APPDIR by the demo generator, which takes Qt from QT_FOLDER's lib and plugins or the system), takes a
# screenshot, commits slot 1 with its life one lower and checks the save and its kept copy;
# then measures the start-up (until the window is shown) over five more starts.
try_editor() {
    local name="$1" executable="$2" appdir="$3" libraries="${4:-}"
    mkdir -p "$root/tmp/demo"
    cp "$demo" "$root/tmp/demo/varnow-demo"
    if [[ -n "$libraries" ]]; then
        as_player env LD_LIBRARY_PATH="$libraries/lib" QT_PLUGIN_PATH="$libraries/plugins" /tmp/demo/varnow-demo "$appdir" >/dev/null
    else
        as_player /tmp/demo/varnow-demo "$appdir" >/dev/null
    fi
    local save
    save="$(find "$root$(dirname "$appdir")/demo-game" -name VARNOW00.SAV -print -quit)"
    [[ -n "$save" ]] || { fail "$name: the demo generator made no save"; return; }
    cp "$save" "$work/$name-save-before"
    start_editor "$name" "$executable"
    if [[ -z "$window" ]]; then
        cat "$work/$name.log" >&2
        fail "$name: no window within 60 s"
        stop_editor
        return
    fi
    sleep 3   # the game search and the first paint
    import -display "$DISPLAY" -window root "$out/$name-start.png"
    # The life selector's left arrow (HScroll5 at 6720, 360 twips), then 确认修改 (7320, 8640).
    xdotool mousemove --window "$window" 454 32 click 1
    sleep 1
    xdotool mousemove --window "$window" 544 588 click 1
    sleep 3
    import -display "$DISPLAY" -window root "$out/$name-commit.png"
    stop_editor
    if cmp -s "$save" "$work/$name-save-before"; then
        fail "$name: the commit left the save as it was"
    fi
    local kept
    # A save's copies are "<file name>.<time>" in a folder of their own under backup/.
    kept="$(find "$root$appdir/backup" -type f -name 'VARNOW00.SAV.[0-9]*' -print -quit 2>/dev/null)"
    if [[ -z "$kept" ]] || ! cmp -s "$kept" "$work/$name-save-before"; then
        fail "$name: no copy of the save as it was in $appdir/backup: $(ls -R "$root$appdir/backup" 2>&1)"
    fi
    for _ in 1 2 3 4 5; do
        start_editor "$name" "$executable"
        [[ -n "$window" ]] || fail "$name: no window on a later start"
        stop_editor
    done
    echo "$name: window shown $(head -n1 "$work/$name.times") ms after the first start," \
        "$(tail -n +2 "$work/$name.times" | sort -n | sed -n 3p) ms after a later one (median of five)" | tee -a "$out/startup.txt"
    cp "$work/$name.log" "$out/$name.log"
}

echo "== The portable folder in the bare root"
folder_name="$(basename "$tarball" .tar.gz)"   # the folder the tarball holds
tar -C "$root/home/player" -xzf "$tarball"
chown -R "$uid:$gid" "$root/home/player"
if (chroot "$root" sh -c "cd /home/player/$folder_name && ldd varnow-editor varnow-runner lib/* plugins/*/*") | grep 'not found' >"$work/missing"; then
    fail "libraries the bare root lacks: $(sort -u "$work/missing" | tr '\n' ' ')"
fi
try_editor portable "/home/player/$folder_name/varnow-editor" "/home/player/$folder_name" "/home/player/$folder_name"

if [[ -n "$deb" ]]; then
    echo "== The Debian package in the same root (apt)"
    mount_in_root "$root/var/cache/apt/archives" --bind "$cache/archives"
    cp "$deb" "$root/tmp/"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get update -q >"$work/apt.log" 2>&1 ||
        cannot_run "apt-get update in the root failed: $(tail -n 3 "$work/apt.log")"
    if ! chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1; then
        tail -n 20 "$work/apt.log" >&2
        fail "apt could not install the package"
    else
        rm -rf "$root/home/player/$folder_name" "$root/home/player/demo-game"
        try_editor deb /usr/bin/varnow-editor /home/player/.local/share/varnow-editor
    fi
fi

if ((failed)); then
    echo "bare-check: FAILED (screenshots and logs in $out)" >&2
    exit 1
fi
echo "bare-check: passed (screenshots in $out)"
