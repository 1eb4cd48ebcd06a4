#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run, and the Chinese locale the
# client runs in under Wine. As root it installs what is missing; otherwise it prints the commands
# and stops.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ clang libclang-rt-14-dev python3
    g++-mingw-w64-x86-64-posix mingw-w64-tools
    googletest libgtest-dev
    # portable libraries and the vendor service
    libssl-dev libsqlite3-dev sqlite3 libboost-dev libcpp-httplib-dev zlib1g-dev
    libxml2-dev
    # the vendor service on PostgreSQL (the tests start a throw-away server)
    libpq-dev postgresql
    # the staff console: password hashing, page templates, and its tests in a real browser
    libsodium-dev libkainjow-mustache-dev chromium chromium-driver python3-selenium
    # running and testing the Windows client
    wine64 fonts-wine xvfb xauth imagemagick fonts-wqy-zenhei locales
    # the idle-CPU benchmark puts the pointer on the client's caption
    xdotool
    # independent Jet reader, benchmarks
    mdbtools wrk nginx-light
    # the installer and the service's Debian package, and their checks
    nsis lintian systemd devscripts man-db
)

# The program's users run Chinese Windows: Wine takes its system locale (and with it the code page
# 936) from the Unix locale, which must exist.
locale_name=zh_CN.UTF-8
has_locale() { locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; }

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && has_locale && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages or the $locale_name locale. As root:" >&2
    [ ${#missing[@]} -eq 0 ] ||
        echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "  sed -i 's/^# *\($locale_name UTF-8\)/\1/' /etc/locale.gen && locale-gen" >&2
    exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "bootstrap: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if ! has_locale; then
    echo "bootstrap: generating $locale_name"
    sed -i "s/^# *\($locale_name UTF-8\)/\1/" /etc/locale.gen 2>/dev/null || true
    grep -q "^$locale_name UTF-8" /etc/locale.gen 2>/dev/null ||
        echo "$locale_name UTF-8" >>/etc/locale.gen
    locale-gen
fi
