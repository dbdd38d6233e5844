#!/usr/bin/env bash
# Builds Quillmar (Release) and starts it.
#   ./run.sh          start Quillmar in the current directory (its config.yaml, else Documents)
#   ./run.sh --demo   also start the local demo cluster and open Quillmar on it, in a scratch
#                     directory whose config.yaml names the demo kubeconfig (your own
#                     config.yaml is never touched); the demo cluster stops when Quillmar exits
#   ./run.sh --demo --churn[=RATE]
#                     the same, with pods changing on their own (RATE changes a second,
#                     default 2): created, deleted, turning ready, restarting, across namespaces
set -euo pipefail

repo="$(cd "$(dirname "$0")" && pwd)"
start_dir="$PWD"
demo=0
churn=0
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    --churn) churn=2 ;;
    --churn=*)
      churn="${arg#--churn=}"
      if ! [[ "$churn" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
        echo "run.sh: --churn=RATE needs a number of changes a second, not \"$churn\"" >&2
        exit 2
      fi
      ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option: $arg (use --demo, --churn or nothing)" >&2; exit 2 ;;
  esac
done
if [ "$churn" != 0 ] && [ "$demo" -eq 0 ]; then
  echo "run.sh: --churn changes the demo cluster; use it with --demo" >&2
  exit 2
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Quillmar is a desktop application: run it in a graphical session, or under" >&2
  echo "xvfb-run, or set QT_QPA_PLATFORM (for example QT_QPA_PLATFORM=offscreen)." >&2
  exit 1
fi

"$repo/scripts/install-deps.sh"

build="$repo/build-release"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMAR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quillmar quillmar-demo-cluster
app="$build/src/quillmar"

if [ "$demo" -eq 0 ]; then
  cd "$start_dir"
  exec "$app"
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quillmar-demo.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$build/tools/demo-cluster/quillmar-demo-cluster" --port 0 --kubeconfig "$scratch/kubeconfig" \
  --churn "$churn" >"$scratch/server.log" 2>&1 &
server_pid=$!

for _ in $(seq 1 300); do
  if grep -q "Quillmar demo cluster listening on https://127.0.0.1:" "$scratch/server.log" 2>/dev/null; then
    break
  fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "run.sh: the demo cluster did not start:" >&2
    cat "$scratch/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "listening on" "$scratch/server.log"; then
  echo "run.sh: the demo cluster did not report that it listens" >&2
  exit 1
fi
grep "listening on" "$scratch/server.log"

mkdir -p "$scratch/app" "$scratch/kube-cache"
cat >"$scratch/app/config.yaml" <<YAML
kube-configs:
  - name: "demo"
    path: "$scratch/kubeconfig"

default-cluster: "demo"
YAML

# The scratch directory is the documents folder too, so its config.yaml is Quillmar's own and
# opens without the question a start directory's config.yaml gets; what Quillmar remembers stays
# there as well.
mkdir -p "$scratch/xdg-config"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$scratch/app" >"$scratch/xdg-config/user-dirs.dirs"
export XDG_CONFIG_HOME="$scratch/xdg-config"

# kubectl's discovery cache stays in the scratch directory too.
export KUBECACHEDIR="$scratch/kube-cache"
cd "$scratch/app"
"$app"
