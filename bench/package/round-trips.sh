#!/usr/bin/env bash
# round-trips.sh [--tls] [PRODUCTS] [RTT_MS...]: a package run of PRODUCTS products (default
# 200, description pictures on: about 15 requests each) against the simulator behind its
# round-trip relay, at each round trip given (default 40 ms), four ways side by side:
#   (a) a new connection per request, pictures one after the other (keep_alive=假)
#   (b) kept-alive connections, pictures one after the other (pictures_at_once=1)
#   (c) kept-alive connections, four pictures at a time (pictures_at_once=4, the default)
#   curl: curl --parallel --parallel-max 8 fetching the very addresses run (c) asked for, in
#         the same order, through the same relay: what eight kept connections can do at best
# It prints wall time, peak resident memory, requests and connections of each, then the goals:
# (c) at least 2.5 times faster than (a), within 1.3 times of curl, and no more than 10 MB of
# peak memory above (a). --tls serves the main pictures over https from a second address (a
# certificate made for the run, trusted through NETWORK/ca_file).
set -euo pipefail
cd "$(dirname "$0")/../.."
tls=0
if [[ ${1:-} == --tls ]]; then
    tls=1
    shift
fi
products=${1:-200}
shift || true
rtts=("$@")
[[ ${#rtts[@]} -gt 0 ]] || rtts=(40)

scripts/install-deps.sh
for tool in /usr/bin/time curl openssl; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLOWMERE_BUILD_TESTS=OFF \
    $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
cmake --build build-bench --target tallowmere-cli tallowmere-simulator >/dev/null
simulator_program=build-bench/src/simulator/tallowmere-simulator
cli_program=build-bench/src/cli/tallowmere-cli

work=$(mktemp -d)
simulator_pid=
stop_simulator() {
    if [[ -n $simulator_pid ]]; then
        kill -INT "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
        simulator_pid=
    fi
}
trap 'stop_simulator; rm -rf "$work"' EXIT

tls_arguments=()
if ((tls)); then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
        -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
        -keyout "$work/key.pem" -out "$work/certificate.pem" 2>/dev/null
    tls_arguments=(--tls --cert "$work/certificate.pem" --key "$work/key.pem")
fi

# start_simulator RTT NAME: a fresh simulator whose address goes to $address (and its https
# address to $secure_address).
start_simulator() {
    local lines=1
    if ((tls)); then lines=2; fi
    "$simulator_program" --rtt-ms "$1" "${tls_arguments[@]}" --request-log "$work/$2.requests" \
        >"$work/$2.address" 2>"$work/$2.simulator" &
    simulator_pid=$!
    for _ in $(seq 1 100); do
        if [[ -f "$work/$2.address" ]] && (($(wc -l <"$work/$2.address") >= lines)); then
            break
        fi
        sleep 0.05
    done
    address=$(sed -n 1p "$work/$2.address")
    secure_address=$(sed -n 2p "$work/$2.address")
    [[ -n $address ]] || { echo "the simulator did not start:" >&2; cat "$work/$2.simulator" >&2; exit 1; }
}

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
for i in $(seq 1 "$products"); do
    id=$((620000000000 + i))
    printf 'product %s||%s||1.00||http://detail.1688.com/offer/%s.html\r\n' "$id" "$id" "$id"
done >"$work/list.txt"

# run_package RTT NAME KEEP_ALIVE AT_ONCE: one package run; its figures go to $work/NAME.*.
run_package() {
    start_simulator "$1" "$2"
    mkdir -p "$work/$2/package"
    {
        printf '[DL_PIC]\r\ndownload=%s\r\ntaobao_only=%s\r\nfall=3\r\nqcl=2\r\n' \
            "$(gbk 真)" "$(gbk 假)"
        printf '[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=%s\r\ngateway=%s\r\n' \
            "$address" "${address#http://}"
        printf '[NETWORK]\r\nkeep_alive=%s\r\npictures_at_once=%s\r\n' "$(gbk "$3")" "$4"
        if ((tls)); then printf 'ca_file=%s\r\n' "$work/certificate.pem"; fi
    } >"$work/$2/options.ini"
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$work/$2.rss" "$cli_program" package --list "$work/list.txt" \
        --out "$work/$2/package/goods.csv" --options "$work/$2/options.ini" \
        >"$work/$2.log" 2>&1 || {
        tail "$work/$2.log"
        stop_simulator
        cat "$work/$2.simulator"
        exit 1
    }
    end=$(date +%s.%N)
    stop_simulator
    awk -v start="$start" -v end="$end" 'BEGIN { print end - start }' >"$work/$2.wall"
}

# run_curl RTT: curl fetches the addresses run (c) asked for, through a fresh relay.
run_curl() {
    start_simulator "$1" curl
    # The same addresses on this simulator's ports.
    awk -v old="$(sed -n 1p "$work/c.address")" -v new="$address" \
        -v oldSecure="$(sed -n 2p "$work/c.address")" -v newSecure="$secure_address" '{
        if (oldSecure != "" && index($0, oldSecure) == 1)
            $0 = newSecure substr($0, length(oldSecure) + 1);
        else if (index($0, old) == 1)
            $0 = new substr($0, length(old) + 1);
        gsub(/\\/, "\\\\"); gsub(/"/, "\\\"");
        printf "url = \"%s\"\noutput = \"/dev/null\"\n", $0
    }' "$work/c.requests" >"$work/curl.config"
    local certificate=()
    if ((tls)); then certificate=(--cacert "$work/certificate.pem"); fi
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$work/curl.rss" curl --silent --no-progress-meter --globoff \
        --parallel --parallel-max 8 "${certificate[@]}" --config "$work/curl.config" \
        2>"$work/curl.err" || echo "curl: exit status $? ($(tail -n 1 "$work/curl.err"))"
    end=$(date +%s.%N)
    stop_simulator
    awk -v start="$start" -v end="$end" 'BEGIN { print end - start }' >"$work/curl.wall"
}

figure() { sed -n "s/^$2: //p" "$work/$1.simulator"; }

for rtt in "${rtts[@]}"; do
    # Nothing of the round trip before: the simulators' addresses and logs are new files.
    rm -rf "$work"/{a,b,c,curl}.* "$work"/{a,b,c}
    run_package "$rtt" a 假 1
    run_package "$rtt" b 真 1
    run_package "$rtt" c 真 4
    run_curl "$rtt"
    scheme=http
    if ((tls)); then scheme="http and https"; fi
    echo
    echo "$products products, $rtt ms round trip, $scheme"
    printf '%-44s %9s %10s %9s %12s\n' run "wall (s)" "peak (MB)" requests connections
    for run in a b c curl; do
        case $run in
        a) title="(a) new connection per request, one by one" ;;
        b) title="(b) kept-alive, one picture at a time" ;;
        c) title="(c) kept-alive, four pictures at a time" ;;
        curl) title="curl --parallel --parallel-max 8" ;;
        esac
        requests=$(($(figure "$run" "gateway requests") + $(figure "$run" "picture requests")))
        printf '%-44s %9.2f %10.1f %9d %12d\n' "$title" "$(cat "$work/$run.wall")" \
            "$(awk -v kb="$(tail -n 1 "$work/$run.rss")" 'BEGIN { print kb / 1024 }')" "$requests" \
            "$(figure "$run" connections)"
    done
    awk -v a="$(cat "$work/a.wall")" -v c="$(cat "$work/c.wall")" \
        -v curl="$(cat "$work/curl.wall")" -v ra="$(tail -n 1 "$work/a.rss")" \
        -v rc="$(tail -n 1 "$work/c.rss")" 'BEGIN {
        speedup = a / c; behind = c / curl; extra = (rc - ra) / 1024;
        printf "goal: (c) >= 2.5 x faster than (a)      %6.2f x   %s\n", speedup,
            (speedup >= 2.5 ? "met" : "NOT MET");
        printf "goal: (c) within 1.3 x of curl          %6.2f x   %s\n", behind,
            (behind <= 1.3 ? "met" : "NOT MET");
        printf "goal: peak of (c) <= (a) + 10 MB       %+6.1f MB  %s\n", extra,
            (extra <= 10 ? "met" : "NOT MET");
    }'
done
