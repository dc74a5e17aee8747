#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building needs; with
# --tests also what only the tests use. Safe to run again: packages already
# present are skipped.
# Usage: scripts/install-deps.sh [--tests]
set -euo pipefail
usage() {
  cat <<'USAGE'
Usage: scripts/install-deps.sh [--tests]
Installs with apt-get (through sudo when not root) the Debian packages that
building needs and that are missing.
  --tests      also what only the tests use (tshark)
  -h, --help   this text; nothing is installed
USAGE
}
tests=0
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  --tests) tests=1 ;;
  "") ;;
  *) echo "scripts/install-deps.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "scripts/install-deps.sh: one argument at most" >&2; usage >&2; exit 2; }

PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  libpugixml-dev
  libhidapi-dev libudev-dev
  libpcap-dev
  default-jdk-headless
  python3
)
# Read back capture files written by the tests.
TEST_PACKAGES=(
  tshark
)
if [ $tests -eq 1 ]; then PACKAGES+=("${TEST_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# tshark asks whether non-root users may capture; the answer does not matter here
echo "wireshark-common wireshark-common/install-setuid boolean false" | $SUDO debconf-set-selections
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
