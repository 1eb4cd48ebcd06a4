#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL server: a new cluster in a temporary folder on a
# free loopback port of its own, removed again afterwards (whatever the command's outcome).
#
#   bash scripts/with-postgres.sh COMMAND [ARGUMENTS…]
#
# The command finds the server in QINGHE_TEST_POSTGRES (a connection URI of the superuser
# `qinghe` and the maintenance database `postgres`), the password in PGPASSWORD, which is how
# libpq takes it, and a command that restarts the server in QINGHE_TEST_POSTGRES_RESTART. The server refuses to run as root, so under root it runs as `nobody`.
# It is tuned for tests (no fsync): its data is gone when the command ends anyway.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "with-postgres: no PostgreSQL server installed (Debian package postgresql)" >&2
    exit 1
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    as_owner=(runuser -u nobody --)
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/qinghe-postgres.XXXXXX")
chmod 755 "$dir"
[ "$(id -u)" -eq 0 ] && chown nobody "$dir"
started=0
cleanup() {
    if [ "$started" -eq 1 ]; then
        "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
printf '%s\n' "$password" >"$dir/password"
[ "$(id -u)" -eq 0 ] && chown nobody "$dir/password"

"${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U qinghe --pwfile="$dir/password" \
    --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
}
rm -f "$dir/password"
cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
max_connections = 300
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
"${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null || {
    cat "$dir/server.log" >&2
    exit 1
}
started=1

# Tests of a service that outlives a restart of its database restart it with this.
cat >"$dir/restart" <<SH
#!/bin/sh
exec ${as_owner[*]} "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null
SH
chmod 755 "$dir/restart"
export QINGHE_TEST_POSTGRES_RESTART="$dir/restart"
export QINGHE_TEST_POSTGRES="postgresql://qinghe@127.0.0.1:$port/postgres"
export PGPASSWORD="$password"
status=0
"$@" || status=$?
exit $status
