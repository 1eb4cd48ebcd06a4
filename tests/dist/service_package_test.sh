#!/usr/bin/env bash
# The vendor service as an administrator gets it: the Debian package that `make dist` makes (from
# the optimised `bench` preset, built here the same way) has the program, its manual page, the
# unit, the settings file and the documents Debian asks for, and no more; the program is built
# with Debian's hardening; lintian finds nothing but the one remark the package answers; systemd
# accepts its unit, with the hardening kept; and `cmake --install` to another prefix writes a unit
# that starts the program of that prefix.
#   service_package_test.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2
build="$source_dir/build/bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$source_dir" && cmake --preset bench >"$work/configure.log" 2>&1 &&
    cmake --build --preset bench --target qinghe-service >"$work/build.log" 2>&1) ||
    { cat "$work/configure.log" "$work/build.log" >&2; fail "the bench preset's service fails"; }
cpack --config "$build/CPackConfig.cmake" -B "$work/out" \
    -D CPACK_OUTPUT_FILE_PREFIX="$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
package="$work/out/qinghe-service_${version}_amd64.deb"
[ -f "$package" ] || fail "no package $package: $(ls "$work/out")"

# Contents: exactly these files.
dpkg-deb --contents "$package" | awk '$1 !~ /^d/ { print $1, $6 }' | sort >"$work/files"
cat >"$work/expected" <<'FILES'
-rw------- ./etc/default/qinghe-service
-rw-r--r-- ./usr/lib/systemd/system/qinghe-service.service
-rw-r--r-- ./usr/share/doc/qinghe-service/README.md
-rw-r--r-- ./usr/share/doc/qinghe-service/changelog.gz
-rw-r--r-- ./usr/share/doc/qinghe-service/copyright
-rw-r--r-- ./usr/share/lintian/overrides/qinghe-service
-rw-r--r-- ./usr/share/man/man1/qinghe-service.1.gz
-rwxr-xr-x ./usr/bin/qinghe-service
FILES
sort -o "$work/expected" "$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package holds other files than expected"
[ "$(dpkg-deb --field "$package" Version)" = "$version" ] || fail "package version is not $version"
dpkg-deb --ctrl-tarfile "$package" | tar -xO ./conffiles | grep -qx /etc/default/qinghe-service ||
    fail "the settings file is not a conffile"

# lintian: nothing but the settings file's permissions, which the package's override answers
# (lintian's hardening tags included: they would be warnings).
lintian --allow-root --fail-on error,warning "$package" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports an error or a warning"; }
[ ! -s "$work/lintian.log" ] || { cat "$work/lintian.log" >&2; fail "lintian remarks on it"; }
lintian --allow-root --show-overrides "$package" >"$work/overrides.log" 2>&1 || true
grep -q '^O: qinghe-service: non-standard-file-perm 0600 != 0644 \[etc/default/qinghe-service\]' \
    "$work/overrides.log" || { cat "$work/overrides.log" >&2; fail "the override is not used"; }

dpkg-deb -x "$package" "$work/root"
# Fortified functions, stack protector, PIE, full RELRO and immediate binding: hardening-check
# fails on any it does not find. Control-flow protection is not among Debian 12's flags (its C
# library's start files carry no such note, so no program linked here can have it).
hardening-check --nocfprotection "$work/root/usr/bin/qinghe-service" ||
    fail "the program lacks Debian's hardening"
# The manual page reads without a complaint from man, and names every command.
man --warnings -l "$work/root/usr/share/man/man1/qinghe-service.1.gz" \
    >"$work/man.txt" 2>"$work/man.log" ||
    fail "man cannot read the manual page"
[ ! -s "$work/man.log" ] || { cat "$work/man.log" >&2; fail "man warns about the manual page"; }
for command in serve admin copy-database members withdrawals add-order settle reverse-order \
    pay-withdrawal reject-withdrawal add-staff disable-staff import-orders \
    --console-listen QINGHE_REPORT_SECRET SIGTERM SIGHUP QINGHE_SERVICE_DB \
    /etc/default/qinghe-service; do
    grep -q -- "$command" "$work/man.txt" || fail "the manual page does not mention $command"
done

# The unit as systemd reads it. systemd-analyze checks that the program exists, so the unit is
# verified beside the unpacked program, under its own name.
unit="$work/root/usr/lib/systemd/system/qinghe-service.service"
grep -qx 'ExecStart=/usr/bin/qinghe-service serve .*' "$unit" ||
    fail "the unit does not start /usr/bin/qinghe-service"
mkdir "$work/unit"
sed "s#^ExecStart=/usr/bin/qinghe-service#ExecStart=$work/root/usr/bin/qinghe-service#" "$unit" \
    >"$work/unit/qinghe-service.service"
systemd-analyze verify "$work/unit/qinghe-service.service" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "systemd-analyze verify failed"; }
[ ! -s "$work/verify.log" ] || { cat "$work/verify.log" >&2; fail "systemd-analyze warns"; }
# Exposure 0 (locked down) to 10 (unsafe); the threshold is ten times it.
systemd-analyze security --offline=true --threshold=20 "$work/unit/qinghe-service.service" \
    >"$work/security.log" 2>&1 ||
    { cat "$work/security.log" >&2; fail "the unit's exposure is above 2.0"; }
grep 'Overall exposure level' "$work/security.log"
for setting in ProtectSystem=strict PrivateTmp=yes NoNewPrivileges=yes DynamicUser=yes \
    StateDirectory=qinghe-service; do
    grep -qx "$setting" "$unit" || fail "the unit lacks $setting"
done

# cmake --install under another prefix: the unit names that prefix's program.
DESTDIR="$work/staged" cmake --install "$build" --prefix /opt/qinghe >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
[ -x "$work/staged/opt/qinghe/bin/qinghe-service" ] || fail "cmake --install put no program"
grep -qx 'ExecStart=/opt/qinghe/bin/qinghe-service serve .*' \
    "$work/staged/opt/qinghe/lib/systemd/system/qinghe-service.service" ||
    fail "the installed unit does not start the program of its prefix"
echo "package $(basename "$package"): contents, lintian, unit and install agree"
