#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run. As root it installs what
# is missing; otherwise it prints the apt-get line and stops.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ clang libclang-rt-14-dev
    g++-mingw-w64-x86-64-posix mingw-w64-tools
    googletest libgtest-dev
    # portable libraries and the vendor service
    libssl-dev libsqlite3-dev sqlite3 libboost-dev libcpp-httplib-dev zlib1g-dev
    libxml2-dev
    # the vendor service on PostgreSQL (the tests start a throw-away server)
    libpq-dev postgresql
    # running and testing the Windows client
    wine64 fonts-wine xvfb xauth imagemagick fonts-wqy-zenhei
    # the idle-CPU benchmark puts the pointer on the client's caption
    xdotool
    # independent Jet reader, benchmarks
    mdbtools wrk nginx-light
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
