#!/usr/bin/env bash
# installer-check.sh SETUP.EXE [NEWER_SETUP.EXE]: tries the Windows installer as a player
# would, in a fresh Wine prefix on a virtual display: a silent install (the program folder in
# %LOCALAPPDATA%\Programs, the Start-menu entry, the uninstaller's entry); with DEMO set (the
# Windows demo generator), the installed editor started on a demo save and a commit of slot 1;
# the player's files written beside it; an update by NEWER_SETUP.EXE (or the same installer
# again) that replaces the program and keeps the player's files; a silent uninstall that keeps
# them; an interactive install over them; an uninstall whose question is answered "yes" that
# removes them. Screenshots go to SHOT_DIR when it is set.
# Exit code 0 when every step held.
set -euo pipefail

setup="$(realpath "$1")"
newer="$(realpath "${2:-$1}")"
work="$(mktemp -d /tmp/varnow-installer.XXXXXX)"
xvfb_pid=
cleanup() {
    local status=$?
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT INT TERM

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display <&"$displayfd"
export DISPLAY=":$display"
wineboot -i >/dev/null 2>&1
wineserver -w

user="$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')"
folder="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/varnow-editor"
menu="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Varnow自建武将修改器.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\varnow-editor'

failed=0
check() {   # check DESCRIPTION TEST...
    local what="$1"
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what" >&2; failed=1; fi
}
install_silently() { wine "$1" /S; wineserver -w; }
uninstall_silently() {
    # The uninstaller copies itself away and returns at once; its copy does the work.
    wine "$folder/uninstall.exe" /S
    wineserver -w
}

echo "== Install ($setup)"
install_silently "$setup"
check "the editor is in %LOCALAPPDATA%\\Programs\\varnow-editor" test -f "$folder/varnow-editor.exe"
check "the delivered mingzi.txt and folders 1, 2, 3 are there" test -f "$folder/mingzi.txt" -a -d "$folder/1" -a -d "$folder/2" -a -d "$folder/3"
check "a Start-menu entry" test -f "$menu"
check "an entry among the installed programs" bash -c "wine reg query '$key' /v UninstallString >/dev/null 2>&1"

if [[ -n "${DEMO:-}" ]]; then
    echo "== The installed editor on the demo save: slot 1's life one lower, committed"
    # The demo generator (DEMO), run beside the installed Qt and MinGW runtime, makes a demo
    # game beside the installed folder and a lu.dat that names it; it leaves nothing else there.
    cp "$DEMO" "$folder/varnow-demo.exe"
    wine "$folder/varnow-demo.exe" "$(winepath -w "$folder")" >/dev/null 2>&1
    rm -f "$folder/varnow-demo.exe"
    save="$(find "$folder/../demo-game" -name VARNOW00.SAV -print -quit 2>/dev/null)" || true
    check "the demo generator made a demo save" test -n "$save"
fi
if [[ -n "${DEMO:-}" && -n "${save:-}" ]]; then
    cp "$save" "$work/save-before"
    wine "$folder/varnow-editor.exe" >"$work/editor.log" 2>&1 &
    editor=$!
    window="$(timeout 120 xdotool search --sync --onlyvisible --name 'Varnow' 2>/dev/null | head -n1)" || true
    check "the installed editor shows its window" test -n "$window"
    if [[ -n "$window" ]]; then
        sleep 5
        [[ -n "${SHOT_DIR:-}" ]] && import -window root "$SHOT_DIR/installer-editor.png"
        # The life selector's left arrow (HScroll5 at 6720, 360 twips), then 确认修改 (7320, 8640).
        xdotool mousemove --window "$window" 454 32 click 1
        sleep 1
        xdotool mousemove --window "$window" 544 588 click 1
        sleep 5
        [[ -n "${SHOT_DIR:-}" ]] && import -window root "$SHOT_DIR/installer-commit.png"
    fi
    kill "$editor" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    check "the commit changed the save" bash -c "! cmp -s '$save' '$work/save-before'"
    kept="$(find "$folder/backup" -type f -name 'VARNOW00.SAV.[0-9]*' -print -quit 2>/dev/null)"
    check "the save as it was is kept in the installed folder's backup" cmp -s "${kept:-/nonexistent}" "$work/save-before"
fi

echo "== The player's files, then an update ($newer)"
printf 'player table\r\n' >"$folder/mingzi.txt"
printf 'C:\\save.dat\xa1\xfeC:\\game.exe\r\n' >"$folder/lu.dat"
printf 'C:\\save.dat\r\n' >"$folder/recent.txt"
mkdir -p "$folder/backup" "$folder/1" "$folder/2" "$folder/3"
for kept in backup/VARNOW00.SAV 1/a.bat 2/b.bat 3/a.bmp; do printf 'player %s' "$kept" >"$folder/$kept"; done
printf 'old' >"$folder/varnow-editor.exe"
install_silently "$newer"
check "the update replaced the program" bash -c "! cmp -s <(printf old) '$folder/varnow-editor.exe'"
check "the update kept mingzi.txt" grep -q 'player table' "$folder/mingzi.txt"
check "the update kept lu.dat and recent.txt" test -f "$folder/lu.dat" -a -f "$folder/recent.txt"
for kept in backup/VARNOW00.SAV 1/a.bat 2/b.bat 3/a.bmp; do
    check "the update kept $kept" grep -q "player $kept" "$folder/$kept"
done

echo "== Silent uninstall: the program goes, the player's files stay"
uninstall_silently
check "the editor is gone" test ! -e "$folder/varnow-editor.exe"
check "the Start-menu entry is gone" test ! -e "$menu"
check "the backups are kept" test -f "$folder/backup/VARNOW00.SAV" -a -f "$folder/1/a.bat"
check "lu.dat and mingzi.txt are kept" test -f "$folder/lu.dat" -a -f "$folder/mingzi.txt"

echo "== Interactive install over the kept files: Next, Install, Finish (which starts the editor)"
wine "$newer" &
for _ in $(seq 60); do
    sleep 1
    window="$(xdotool search --onlyvisible --name . 2>/dev/null | tail -n1)" || true
    [[ -n "$window" ]] && break
done
for page in welcome directory; do
    sleep 2
    xdotool key --window "$window" Return
done
sleep 8
if [[ -n "${SHOT_DIR:-}" ]]; then import -window root "$SHOT_DIR/installer-finish.png" || true; fi
xdotool key --window "$window" Return
sleep 5
wineserver -k 2>/dev/null || true
check "the interactive install put the editor back" test -f "$folder/varnow-editor.exe"
check "and kept the player's backups" test -f "$folder/backup/VARNOW00.SAV"

echo "== Uninstall answering yes: the player's files go too"
# Each step waits for its window instead of a fixed time: under load a page or the question
# comes late, and a key sent before it is lost.
new_window() {   # new_window KNOWN...: the id of a visible window not among KNOWN (60 s at most)
    local known=" $* " id
    for _ in $(seq 120); do
        for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            [[ "$known" == *" $id "* ]] || { echo "$id"; return 0; }
        done
        sleep 0.5
    done
    return 1
}
before="$(xdotool search --onlyvisible --name . 2>/dev/null | tr '\n' ' ')" || true
wine "$folder/uninstall.exe" &
# The confirmation page, then the question: Return starts the uninstall, "y" answers yes. The
# question is answered until the files go: a key sent while its box is still being drawn is lost.
if page="$(new_window $before)"; then
    sleep 1
    xdotool key --window "$page" Return
    for _ in $(seq 60); do
        [[ -e "$folder" ]] || break
        for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            [[ " $before $page " == *" $id "* ]] && continue
            xdotool windowfocus "$id" key y 2>/dev/null || true
        done
        sleep 1
    done
fi
if [[ -n "${SHOT_DIR:-}" ]]; then import -window root "$SHOT_DIR/installer-uninstall.png" || true; fi
xdotool key Return 2>/dev/null || true
timeout 60 wineserver -w || wineserver -k 2>/dev/null || true
check "the folder is gone with the player's files" test ! -e "$folder"

((failed == 0)) && echo "installer-check: passed" || { echo "installer-check: FAILED" >&2; exit 1; }
