#!/usr/bin/env bash
# test-installed.sh DEB: the Debian package as its users meet it.
#
# 1. From a scratch root (dpkg -x), its program folder read-only: both programs' --version, a
#    package run of tallowmere-cli against the simulator, and the window on a virtual display,
#    driven with the pointer and the keyboard by xdotool: settings saved, a product added, a
#    package run, the Excel export, the exit. Options, cookies, temp.xls and the package must
#    land in the user's own folders, never beside the program, whose stale options file is
#    never read. A second user shares nothing with the first; a user whose home folder cannot be
#    written gets a clear message.
# 2. Run as root (CI): the package installed with dpkg -i, the same checks from /usr/bin, the
#    package installed again while the window runs (an upgrade under a running program), then
#    removed. Skipped when a tallowmere package is installed already.
#
# As root the user is a user id of its own (setpriv, no account needed); otherwise the caller,
# whose scratch program folder is made read-only. Prints the package's size, its install time
# and the window's first-start time.
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$PWD
deb=$(realpath "$1")
version=$(dpkg-deb -f "$deb" Version)
points=$source/tests/installed/click-points.txt

scratch=$(mktemp -d /tmp/tallowmere-installed.XXXXXX)
chmod 755 "$scratch"
# The sample list where every user can read it: the sources may be in a folder of root's alone.
list=$scratch/products.txt
cp "$source/resources/demo/products.txt" "$list"
chmod 644 "$list"
pids=()
installed_here=0
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if ((installed_here)); then
        dpkg -r tallowmere >/dev/null 2>&1 || true
    fi
    chmod -R u+w "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
pass() { echo "ok: $*"; }

# Runs "$@" until it succeeds, for at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.2
    done
}

# --- The users -------------------------------------------------------------------------------
if [[ $(id -u) -eq 0 ]]; then
    next_uid=64017
    new_user() { # NAME: a user id of its own and a home folder it owns
        local home=$scratch/$1
        mkdir -p "$home"
        chown "$next_uid:$next_uid" "$home"
        chmod 700 "$home"
        eval "uid_$1=$next_uid"
        next_uid=$((next_uid + 1))
    }
    as_user() { # NAME COMMAND...: runs the command as that user, with its home folder
        local name=$1 uid_var="uid_$1"
        shift
        env -i HOME="$scratch/$name" PATH="$scratch/bin-$name:/usr/bin:/bin" LANG=C.UTF-8 \
            DISPLAY="${DISPLAY:-}" XDG_RUNTIME_DIR="$scratch/$name/.run" NO_AT_BRIDGE=1 \
            setpriv --reuid="${!uid_var}" --regid="${!uid_var}" --clear-groups -- "$@"
    }
else
    new_user() {
        mkdir -p "$scratch/$1"
        chmod 700 "$scratch/$1"
    }
    as_user() {
        local name=$1
        shift
        env -i HOME="$scratch/$name" PATH="$scratch/bin-$name:/usr/bin:/bin" LANG=C.UTF-8 \
            DISPLAY="${DISPLAY:-}" XDG_RUNTIME_DIR="$scratch/$name/.run" NO_AT_BRIDGE=1 "$@"
    }
fi

# A user's options file, GBK like every text of the program: pictures of the description, the
# Taobao package, every marketplace host on the simulator.
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
write_options() { # FILE PRESET
    mkdir -p "$(dirname "$1")"
    {
        printf '[DL_PIC]\r\ndownload=%s\r\ntaobao_only=%s\r\n' "$(gbk 真)" "$(gbk 假)"
        printf '[SERVER]\r\npreset=%s\r\ngateway=%s\r\nlogin_host=%s\r\n' "$2" "$host" "$host"
    } >"$1"
}
prepare_user() { # NAME: a home with the user's options, its documents folder and a runtime folder
    new_user "$1"
    local home=$scratch/$1
    write_options "$home/.config/tallowmere/options.ini" "$address"
    mkdir -p "$home/Documents" "$home/.run" "$scratch/bin-$1"
    chmod 700 "$home/.run"
    # The desktop's opener, recorded instead of run.
    # shellcheck disable=SC2016 # $1 is the opener's argument
    printf '#!/bin/sh\necho "$1" >>"%s/opened.txt"\n' "$home" >"$scratch/bin-$1/xdg-open"
    chmod 755 "$scratch/bin-$1/xdg-open"
    if [[ $(id -u) -eq 0 ]]; then
        local uid_var="uid_$1"
        chown -R "${!uid_var}:${!uid_var}" "$home"
    fi
}

# --- The simulator and the display -----------------------------------------------------------
start_simulator() { # PROGRAM
    "$1" >"$scratch/simulator.txt" 2>/dev/null &
    pids+=($!)
    wait_for 10 grep -qs '^http' "$scratch/simulator.txt" || fail "the simulator did not start"
    address=$(head -n 1 "$scratch/simulator.txt")
    host=${address#http://}
}

# A virtual display on a free number, open to every local user (the test's users included).
start_display() {
    mkfifo "$scratch/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -ac >/dev/null 2>&1 \
        3>"$scratch/display" &
    pids+=($!)
    local number
    read -r -t 30 number <"$scratch/display" || fail "Xvfb did not start"
    export DISPLAY=:$number
}

# --- Driving the window ----------------------------------------------------------------------
visible_window() { # TITLE: the id of the visible window with exactly this title
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
has_window() { [[ -n $(visible_window "$1") ]]; }

# Clicks a control of the main window at its point in click-points.txt, after choosing the
# navigation item the point asks for.
click() { # CONTROL [BUTTON]
    local x y first
    read -r x y first < <(awk -v c="$1" '$1 == c { print $2, $3, $4 }' "$points")
    [[ -n $x ]] || fail "no click point for $1"
    ((first == 0)) || click "nav:$first"
    xdotool mousemove --sync --window "$main" "$x" "$y" click "${2:-1}"
}

focus() { # WINDOW-ID
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# Answers the message box TITLE with Return; the text of the box is not readable from here.
answer_box() { # TITLE
    wait_for 20 has_window "$1" || fail "no message box \"$1\""
    local box
    box=$(visible_window "$1")
    focus "$box"
    xdotool key --clearmodifiers Return
    wait_for 10 bash -c "! xdotool search --onlyvisible --name '^$1\$' >/dev/null 2>&1" ||
        fail "the message box \"$1\" stayed"
    focus "$main"
}

type_address() { # TEXT: into the address box 编辑框1
    click 编辑框1
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 10 "$1"
}

# Starts the window as USER from PROGRAM and waits for it; sets main (its window), window_pid
# (the shell that started it) and program_pid.
start_window() { # USER PROGRAM
    local before
    before=$(date +%s%N)
    as_user "$1" "$2" >"$scratch/window-$1.log" 2>&1 &
    window_pid=$!
    pids+=("$window_pid")
    wait_for 90 has_window "Tallowmere V$version" || {
        cat "$scratch/window-$1.log" >&2
        fail "the window did not appear"
    }
    first_start_ms=$((($(date +%s%N) - before) / 1000000))
    main=$(visible_window "Tallowmere V$version")
    # The shell itself, or the child it started, is the program.
    program_pid=$window_pid
    [[ $(cat "/proc/$window_pid/comm") == tallowmere ]] ||
        program_pid=$(pgrep -x -P "$window_pid" tallowmere)
    focus "$main"
}

# How many windows of the program are shown: a menu that opens is one more.
shown_windows() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }
more_windows_than() { (($(shown_windows) > $1)); }

# Ends the window through 退出系统 and its question, and checks that it ended well.
exit_window() {
    click nav:7
    wait_for 20 has_window "退出程序？" || fail "no exit question"
    local question
    question=$(visible_window "退出程序？")
    focus "$question"
    xdotool mousemove --sync --window "$question" 124 102 click 1 # 按钮1 "确 定"
    local status=0
    wait_for 30 bash -c "! kill -0 $window_pid 2>/dev/null" || fail "the window did not end"
    wait "$window_pid" || status=$?
    ((status == 0)) || fail "the window ended with status $status"
}

# --- The checks ------------------------------------------------------------------------------
# Whether $1 holds the GBK text $2.
holds() { grep -qF -- "$(gbk "$2")" "$1"; }

check_versions() { # BIN
    [[ $("$1/tallowmere-cli" --version) == "tallowmere-cli $version" ]] ||
        fail "tallowmere-cli --version: $("$1/tallowmere-cli" --version)"
    [[ $("$1/tallowmere" --version) == "tallowmere $version" ]] ||
        fail "tallowmere --version: $("$1/tallowmere" --version)"
    pass "both programs say version $version"
}

# A package run of tallowmere-cli as USER, with the user's own options (no --options).
check_cli_run() { # USER BIN
    local home=$scratch/$1
    as_user "$1" mkdir -p "$home/out"
    as_user "$1" "$2/tallowmere-cli" package --list "$list" \
        --out "$home/out/goods.csv" >"$scratch/cli-$1.log" 2>&1 ||
        { cat "$scratch/cli-$1.log" >&2; fail "the package run of tallowmere-cli as $1"; }
    [[ -s $home/out/goods.csv && -d $home/out/goods ]] || fail "no package of tallowmere-cli"
    pass "tallowmere-cli from $2 ran a package with $1's own options"
}

# The window as USER from BIN: its settings, a product, a package run, the Excel export, a
# cookie, the exit; every file in the user's folders.
check_window() { # USER BIN
    local home=$scratch/$1
    start_window "$1" "$2/tallowmere"
    pass "the window started in ${first_start_ms} ms, with $1's options (the preset service)"

    click 按钮4
    answer_box "提示" # 已经保存！
    wait_for 10 grep -q '^type=5' "$home/.config/tallowmere/options.ini" ||
        fail "the settings did not reach $home/.config/tallowmere/options.ini"
    pass "settings saved to ~/.config/tallowmere/options.ini"

    # A page that sets a cookie, as marketplace pages do, then a product.
    click nav:2
    type_address "$address/member/visit.htm"
    click 添加到列表
    wait_for 20 grep -qs tm_visit "$home/.local/share/tallowmere/cookies.txt" ||
        fail "no cookie in ~/.local/share/tallowmere/cookies.txt"
    pass "cookies kept in ~/.local/share/tallowmere/cookies.txt"
    type_address "$address/offer/610000000001.html"
    click 添加到列表

    # The run starts once the product is in the list (before that, the button does nothing).
    local tries=0
    until has_window "复制完成！"; do
        ((tries++ < 20)) || fail "the package run did not complete"
        click 开始
        wait_for 5 has_window "复制完成！" || true
    done
    local package
    package=$(find "$home/Documents/Tallowmere" -maxdepth 1 -name 'aliT*.csv' | head -n 1)
    if [[ -z $package ]] || ! holds "$package" "模拟宝贝 610000000001"; then
        fail "no package in ~/Documents/Tallowmere"
    fi
    [[ -d ${package%.csv} ]] || fail "no picture folder beside $package"
    pass "the package and its pictures in ~/Documents/Tallowmere"
    focus "$main"

    # 用EXCEL打开宝贝列表: the third item of the list's menu.
    local windows
    windows=$(shown_windows)
    click 超级列表框1 3
    wait_for 10 more_windows_than "$windows" || fail "the list's menu did not open"
    xdotool key --clearmodifiers Down Down Down Return
    wait_for 20 test -s "$home/.cache/tallowmere/temp.xls" ||
        fail "no ~/.cache/tallowmere/temp.xls"
    wait_for 10 grep -qsF "$home/.cache/tallowmere/temp.xls" "$home/opened.txt" ||
        fail "temp.xls was not handed to the desktop"
    pass "temp.xls written to ~/.cache/tallowmere and opened"

    exit_window
    pass "the window ended through its exit question"
}

# Nothing of the program landed beside it, and the stale options file stayed as it was.
check_program_folder() { # BIN
    local stray
    stray=$(find "$1" -mindepth 1 ! -name 'tallowmere*' ! -path "$1/options" \
        ! -path "$1/options/options.ini" -print)
    [[ -z $stray ]] || fail "written beside the program: $stray"
}

# --- 1. From a scratch root ------------------------------------------------------------------
echo "Package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KB," \
    "$(dpkg-deb -f "$deb" Installed-Size) KB installed"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
check_versions "$bin"

start_simulator "$bin/tallowmere-simulator"
start_display
# A stale options file in the program folder, whose preset service does not exist: a program
# that read it could not start.
write_options "$bin/options/options.ini" "file:///nonexistent"
stale=$(md5sum <"$bin/options/options.ini")
chmod -R a-w "$root"

prepare_user ann
check_cli_run ann "$bin"
check_window ann "$bin"
check_program_folder "$bin"
[[ $(md5sum <"$bin/options/options.ini") == "$stale" ]] || fail "the stale options file changed"
pass "nothing written beside the program; its stale options file never read"

# A second user: its own options (a preset service that does not answer) and nothing of ann's.
prepare_user bob
write_options "$scratch/bob/.config/tallowmere/options.ini" "file:///nonexistent"
if as_user bob "$bin/tallowmere-cli" package --list "$list" \
    --out "$scratch/bob/goods.csv" >/dev/null 2>&1; then
    fail "bob's run used options other than bob's"
fi
[[ ! -e $scratch/bob/.local/share/tallowmere/cookies.txt ]] || fail "bob has ann's cookies"
pass "a second user reads only its own options and has no cookies of the first"

# A user whose home folder cannot be written: a clear message, and the work still done.
mkdir -p "$scratch/locked"
chmod 555 "$scratch/locked"
if [[ $(id -u) -eq 0 ]]; then
    uid_carl=$next_uid
    message=$(env -i HOME="$scratch/locked/carl" PATH=/usr/bin:/bin LANG=C.UTF-8 \
        setpriv --reuid="$uid_carl" --regid="$uid_carl" --clear-groups -- \
        "$bin/tallowmere-cli" export-excel --list "$list" \
        --out /dev/null 2>&1 >/dev/null) || true
else
    message=$(env -i HOME="$scratch/locked/carl" PATH=/usr/bin:/bin LANG=C.UTF-8 \
        "$bin/tallowmere-cli" export-excel --list "$list" \
        --out /dev/null 2>&1 >/dev/null) || true
fi
[[ $message == *"无法写入文件夹：$scratch/locked/carl/.config/tallowmere"* ]] ||
    fail "no clear message for a home that cannot be written: $message"
pass "a home folder that cannot be written is named in a message"

# --- 2. Installed with dpkg -i ----------------------------------------------------------------
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: installing with dpkg -i (not root)"
    exit 0
fi
if dpkg-query -W -f='${Status}' tallowmere 2>/dev/null | grep -q 'install ok'; then
    echo "skipped: installing with dpkg -i (a tallowmere package is installed already)"
    exit 0
fi
# dpkg waits for no one: another installation holding its lock is waited out here.
dpkg_install() {
    local tries=0
    until dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1; do
        if ! grep -q 'lock' "$scratch/dpkg.log" || ((tries++ >= 60)); then
            cat "$scratch/dpkg.log" >&2
            fail "dpkg -i"
        fi
        sleep 1
    done
}
before=$(date +%s%N)
installed_here=1
dpkg_install
echo "Installed with dpkg -i in $((($(date +%s%N) - before) / 1000000)) ms"
check_versions /usr/bin
# The window's page loader, off the search path; at the end of its input it ends.
loader=/usr/libexec/tallowmere/tallowmere-page-loader
[[ -x $loader ]] || fail "no page loader at $loader"
QT_QPA_PLATFORM=offscreen timeout 20 "$loader" </dev/null >/dev/null 2>&1 ||
    fail "the installed page loader did not end at the end of its input"
pass "the page loader is installed in /usr/libexec/tallowmere and runs"

prepare_user dora
check_cli_run dora /usr/bin
start_window dora /usr/bin/tallowmere
pass "the installed window started in ${first_start_ms} ms from /usr/bin"
# An upgrade while the window runs: dpkg replaces the program under it.
dpkg_install
[[ $(readlink "/proc/$program_pid/exe") == "/usr/bin/tallowmere (deleted)" ]] ||
    fail "the running program was not replaced: $(readlink "/proc/$program_pid/exe")"
focus "$main"
exit_window
pass "the window outlived an upgrade under it and ended well"
check_window dora /usr/bin
[[ ! -e /usr/bin/options ]] || fail "written beside /usr/bin/tallowmere"

# Root runs the installed program too: its files go to root's folders, never into /usr/bin.
prepare_user admin
env -i HOME="$scratch/admin" PATH=/usr/bin:/bin LANG=C.UTF-8 /usr/bin/tallowmere-cli \
    package --list "$list" --out "$scratch/admin/goods.csv" \
    >/dev/null 2>&1 || fail "root's package run"
[[ ! -e /usr/bin/options ]] || fail "root wrote beside /usr/bin/tallowmere-cli"
pass "root keeps its files in its own folders"

dpkg -r tallowmere >/dev/null
installed_here=0
[[ ! -e /usr/bin/tallowmere ]] || fail "dpkg -r left /usr/bin/tallowmere"
[[ ! -e $loader ]] || fail "dpkg -r left $loader"
pass "removed again"
