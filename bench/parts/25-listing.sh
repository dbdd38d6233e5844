#!/usr/bin/env bash
# One namespace's pods read two ways by the real kubectl against the demo cluster with many pods
# (QUILLMAR_LISTING_PODS, default 50,000): `get pods -o json` (the earlier listing) and the pages
# the app reads now (`get --raw /api/v1/namespaces/NS/pods?limit=500`, then pages of 5,000 with
# `&continue=TOKEN`), beside pages of 500 throughout (every page is a kubectl run of its own).
# Prints each way's wall time, kubectl's peak RSS (the largest of the page runs) and bytes out.
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
pods=${QUILLMAR_LISTING_PODS:-50000}
if ! command -v kubectl >/dev/null || [ ! -x /usr/bin/time ]; then
    echo "kubectl or /usr/bin/time not found: skipped (scripts/install-deps.sh installs them)"
    exit 0
fi
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
"$BENCH_BUILD/tools/demo-cluster/quillmar-demo-cluster" --port 0 --kubeconfig "$work/kubeconfig" \
    --pods "$pods" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 600); do
    [ -s "$work/kubeconfig" ] && grep -q "listening\|kubeconfig written" "$work/server.log" && break
    sleep 0.1
done
export KUBECACHEDIR="$work/cache"
k=(kubectl --kubeconfig "$work/kubeconfig")
ns=default
urlencode() {
    local s=$1 out="" c i
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        case $c in
        [a-zA-Z0-9.~_-]) out+=$c ;;
        *) printf -v c '%%%02X' "'$c" && out+=$c ;;
        esac
    done
    printf %s "$out"
}
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$work/rss" "${k[@]}" get pods -n "$ns" -o json >"$work/all.json"
end=$(date +%s.%N)
echo "listing: get pods -o json: $(seconds "$start" "$end") s, kubectl peak RSS" \
    "$(($(cat "$work/rss") / 1024)) MB, $(($(stat -c %s "$work/all.json") / 1048576)) MB out"

# Pages as the app reads them: FIRST items, then NEXT items a page.
paged() {
    local first=$1 next=$2 start end token="" peak=0 bytes=0 pages=0 rss path
    start=$(date +%s.%N)
    while :; do
        path="/api/v1/namespaces/$ns/pods?limit=$first"
        [ -n "$token" ] && path="/api/v1/namespaces/$ns/pods?limit=$next&continue=$(urlencode "$token")"
        /usr/bin/time -f "%M" -o "$work/rss" "${k[@]}" get --raw "$path" >"$work/page.json"
        rss=$(cat "$work/rss")
        [ "$rss" -gt "$peak" ] && peak=$rss
        bytes=$((bytes + $(stat -c %s "$work/page.json")))
        pages=$((pages + 1))
        token=$(head -c 2000 "$work/page.json" | grep -o '"continue":"[^"]*"' | head -n 1 |
            sed 's/"continue":"\(.*\)"/\1/' || true)
        [ -z "$token" ] && break
    done
    end=$(date +%s.%N)
    echo "listing: $pages raw pages ($first, then $next each): $(seconds "$start" "$end") s," \
        "kubectl peak RSS $((peak / 1024)) MB, $((bytes / 1048576)) MB out"
}
paged 500 500
paged 500 5000
