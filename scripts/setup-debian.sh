#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine.
# Idempotent; runs as root or through sudo. V8 10.2 comes from Debian's libnode108:
# installed normally where possible, otherwise unpacked into .deps/v8 (see below).
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ "$(id -u)" -eq 0 ]; then
  as_root() { "$@"; }
else
  as_root() { sudo "$@"; }
fi

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
  rapidjson-dev libssl-dev libsqlite3-dev libmicrohttpd-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev glib-networking
  xvfb xauth curl openssl python3 perl locales
  # The fuzz preset: clang alone brings neither the fuzzer and sanitizer runtimes
  # (libclang-rt-14-dev) nor llvm-symbolizer (llvm-14), without which reports have no stack.
  clang libclang-rt-14-dev llvm-14
)
# Runtime libraries of libnode108, which an unpacked copy does not pull in.
libnode_runtime=(libuv1 libc-ares2 libbrotli1 libnghttp2-14 libicu72)

export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -qq
as_root apt-get install -y -qq --no-install-recommends "${packages[@]}" "${libnode_runtime[@]}"

# C.UTF-8 is built into glibc; nothing else needs generating.

v8_prefix="$repo_root/.deps/v8"
v8_header=include/node/v8-version.h
if [ -f "/usr/$v8_header" ] && [ -e /usr/lib/x86_64-linux-gnu/libnode.so.108 ] &&
   grep -q 'V8_MINOR_VERSION 2$' "/usr/$v8_header" && grep -q 'V8_MAJOR_VERSION 10$' "/usr/$v8_header"; then
  echo "V8 10.2 found in the system"
elif [ -f "$v8_prefix/usr/$v8_header" ] && [ -e "$v8_prefix/usr/lib/x86_64-linux-gnu/libnode.so.108" ]; then
  echo "V8 10.2 found in $v8_prefix"
elif apt-get install -s --no-install-recommends libnode-dev >/dev/null 2>&1 &&
     ! apt-get install -s --no-install-recommends libnode-dev 2>/dev/null | grep -q '^Remv' &&
     as_root apt-get install -y -qq --no-install-recommends libnode-dev &&
     grep -q 'V8_MAJOR_VERSION 10$' "/usr/$v8_header"; then
  echo "V8 10.2 installed from libnode-dev"
else
  # The machine's own nodejs package conflicts with libnode-dev: never replace it,
  # unpack Debian's two packages into a private prefix instead.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chmod a+rwx "$work"  # apt's download user writes here
  (cd "$work" && apt-get download -qq libnode108 libnode-dev)
  rm -rf "$v8_prefix"
  mkdir -p "$v8_prefix"
  for deb in "$work"/*.deb; do
    dpkg-deb -x "$deb" "$v8_prefix"
  done
  # libnode-dev's libnode.so is an absolute symlink into /usr; point it inside the prefix.
  ln -sf libnode.so.108 "$v8_prefix/usr/lib/x86_64-linux-gnu/libnode.so"
  echo "V8 10.2 unpacked into $v8_prefix"
fi
