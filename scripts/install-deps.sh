#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++ libgtest-dev libgmock-dev
  qt6-base-dev libqt6opengl6-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 libcurl4-openssl-dev
  libzip-dev zipcmp zipmerge ziptool libcpp-httplib-dev
  xvfb xauth fonts-dejavu-core poppler-utils imagemagick
  libbenchmark-dev time rapidjson-dev curl bc ccache libssl-dev openssl
  clang libclang-rt-14-dev clang-format python3
  cups cups-client printer-driver-cups-pdf
  python3-aiosmtpd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
