#!/usr/bin/env bash
# Unpacks Debian's zlib1g-dev of each named architecture (arm64, armhf,
# s390x, ...) into build/zlib/ARCH, where the cross toolchain files find its
# headers and static library. It is downloaded and unpacked, not installed:
# installing it side by side with the build machine's own zlib would tie
# the two to one version, which the archive does not always offer for
# every architecture. Needs root the first time an architecture is added.
set -euo pipefail
cd "$(dirname "$0")/.."
for arch in "$@"; do
  target=build/zlib/$arch
  [ -f "$target/usr/include/zlib.h" ] && continue
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    dpkg --add-architecture "$arch"
    apt-get update
  fi
  download=$(mktemp -d)
  chmod a+rwx "$download"  # apt fetches as its own user
  (cd "$download" && apt-get download "zlib1g-dev:$arch")
  mkdir -p "$target"
  dpkg-deb -x "$download"/zlib1g-dev_*.deb "$target"
  rm -rf "$download"
done
