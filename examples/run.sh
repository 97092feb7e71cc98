#!/usr/bin/env bash
# Runs the example router of a build: the script service "items" over SQLite and the
# host-name cache's REST resources on a free port of 127.0.0.1, for the user "demo" with a
# password made for this run. It makes two calls, prints them with their answers, and then
# serves until Ctrl-C.
#
#   examples/run.sh [--once] [--build-dir DIR]
#
# --once stops the router after the two calls and exits 0 only when both answers are the
# expected ones and the router stopped cleanly. DIR is the build tree (default: build/).
# Everything the run makes lives in a temporary folder, removed on every way out.
set -euo pipefail

examples_dir="$(cd "$(dirname "$0")" && pwd)"
build_dir="$examples_dir/../build"
once=false
while [[ $# -gt 0 ]]; do
  case "$1" in
    --once) once=true; shift ;;
    --build-dir) [[ $# -ge 2 ]] || { echo "usage: $0 [--once] [--build-dir DIR]" >&2; exit 2; }
                 build_dir="$2"; shift 2 ;;
    *) echo "usage: $0 [--once] [--build-dir DIR]" >&2; exit 2 ;;
  esac
done

build_command="cmake --preset default && cmake --build --preset default"
router="$build_dir/bin/quarn_router"
plugins="$build_dir/plugins"
for needed in "$router" "$plugins"/lib{rest_api,script_runner,resolver_memo,rest_resolver_memo,rest_service}.so; do
  if [[ ! -e "$needed" ]]; then
    echo "run.sh: $needed is missing; build it first: $build_command" >&2
    exit 1
  fi
done

run_dir="$(mktemp -d "${TMPDIR:-/tmp}/quarn-example.XXXXXX")"
router_pid=""
stop_router() {
  if [[ -n "$router_pid" ]] && kill -0 "$router_pid" 2>/dev/null; then
    kill -TERM "$router_pid" 2>/dev/null || true
    wait "$router_pid" 2>/dev/null || true
  fi
  router_pid=""
}
cleanup() {
  stop_router
  rm -rf "$run_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The password exists only in this script and in what it prints; the router sees its hash.
password="$(umask 077 && python3 - "$run_dir/passwords" <<'PYTHON'
import hashlib, os, secrets, sys
password = secrets.token_urlsafe(18)
salt = os.urandom(16)
iterations = 100000
digest = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, iterations)
with open(sys.argv[1], "w") as passwords:
    passwords.write(f"demo:pbkdf2-sha256:{iterations}:{salt.hex()}:{digest.hex()}\n")
print(password)
PYTHON
)"
chmod 600 "$run_dir/passwords"

config="$(<"$examples_dir/router.conf")"
config="${config//@RUN_DIR@/$run_dir}"
config="${config//@EXAMPLES_DIR@/$examples_dir}"
printf '%s\n' "$config" > "$run_dir/router.conf"

log="$run_dir/router.log"
"$router" -c "$run_dir/router.conf" --plugin-folder "$plugins" > "$log" 2>&1 &
router_pid=$!

# The router logs "plugins running" once every plugin serves.
for (( tenths = 0; tenths < 300; ++tenths )); do
  grep -q "plugins running" "$log" && break
  kill -0 "$router_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "plugins running" "$log"; then
  echo "run.sh: the router did not start within 30 s; its log:" >&2
  cat "$log" >&2
  exit 1
fi
port="$(grep -m1 "listening on" "$log" | sed 's/.*://')"
base="http://127.0.0.1:$port/api/v1"

# The credentials go to curl on its standard input, not on its command line.
call() {
  printf 'user = "demo:%s"\n' "$password" | curl -sS -K - "$@"
}

items_url="$base/example/items"
status_url="$base/resolver_memo/status"
echo "\$ curl -u demo:<password> -X POST --data-binary '[]' $items_url"
items="$(call -X POST -H 'Content-Type: application/json' --data-binary '[]' "$items_url")"
echo "$items"
echo "\$ curl -u demo:<password> $status_url"
status="$(call "$status_url")"
echo "$status"

expected_items='{"status":"ok","result":[{"id":1,"name":"a"},{"id":2,"name":"b"}]}'
expected_status='{"numberOfEntries":0,"numberOfTemporaryEntries":0,"cache":{"hits":0,"misses":0,"inserts":0,"evictions":0,"expiredPurges":0}}'

if $once; then
  kill -TERM "$router_pid"
  router_status=0
  wait "$router_pid" || router_status=$?
  router_pid=""
  failed=false
  [[ "$items" == "$expected_items" ]] || { echo "run.sh: unexpected items answer" >&2; failed=true; }
  [[ "$status" == "$expected_status" ]] || { echo "run.sh: unexpected status answer" >&2; failed=true; }
  if [[ $router_status -ne 0 ]]; then
    echo "run.sh: the router exited with status $router_status; its log:" >&2
    cat "$log" >&2
    failed=true
  fi
  $failed && exit 1
  echo "run.sh: both answers as expected; the router stopped cleanly"
  exit 0
fi

echo
echo "Serving until Ctrl-C, for the user demo with the password $password:"
echo "  curl -u demo:$password -X POST --data-binary '[]' $items_url"
echo "  curl -u demo:$password $status_url"
wait "$router_pid" || true
router_pid=""
