# Sourced by the scripts that run the program as a user meets it (`make run`, the idle-CPU
# benchmark): the Wine prefix and display, the vendor service on loopback (when it is built) and
# the client, all stopped again when the script ends.
#   client_session_begin          prefix, display, build/run, the service; sets the exit trap
#   client_session_start_client   starts qinghe.exe in the background (client_pid), output to a log
#   client_session_console_login  adds a staff login for the run and prints it (`make run` only)
source "$root/scripts/wine-env.sh"

client_session_begin() {
    headless=0
    [ -z "${DISPLAY:-}" ] && headless=1
    wine_prepare_prefix
    wine_ensure_display

    run_dir="$root/build/run"
    mkdir -p "$run_dir"
    service_pid=""
    client_pid=""
    trap client_session_end EXIT

    local service="$root/build/native/service/qinghe-service" port
    if [ -x "$service" ]; then
        port=$(sed -n 's/^QINGHE_SERVICE_PORT:STRING=//p' "$root/build/native/CMakeCache.txt" 2>/dev/null)
        service_address="http://127.0.0.1:${port:-17080}"
        # The staff console beside it, on loopback as a vendor keeps it (behind a TLS proxy).
        console_address="http://127.0.0.1:$(( ${port:-17080} + 10 ))"
        # The sandbox marketplace's order report, which the service imports every 10 s as a
        # vendor's would on a schedule: a purchase shows in the member's account soon after.
        # The secret is made for the run and kept for the developer's own curl in a file only
        # its owner reads (service.secret), never on a command line.
        local secret
        secret=$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')
        (umask 077 && printf '%s\n' "$secret" >"$run_dir/service.secret")
        QINGHE_REPORT_SECRET=$secret "$service" serve --db "$run_dir/service.db" --listen "127.0.0.1:${port:-17080}" \
            --import-url "$service_address/cps/orderReport.xhtml" --import-every 10 \
            --console-listen "${console_address#http://}" \
            >>"$run_dir/service.log" 2>&1 &
        service_pid=$!
    fi
}

# A paying staff login made for this run, printed on the terminal once: the password is made up by
# the service, shown here and kept nowhere else (the database holds its Argon2id hash).
client_session_console_login() {
    local service="$root/build/native/service/qinghe-service" name added i
    name="staff-$(date +%Y%m%d-%H%M%S)"
    for i in $(seq 1 50); do  # the service creates the database as it starts
        "$service" admin --db "$run_dir/service.db" members >/dev/null 2>&1 && break
        sleep 0.2
    done
    added=$("$service" admin --db "$run_dir/service.db" add-staff "$name" --role pay)
    echo "staff console: $console_address — login $name, password ${added##*: }"
}

client_session_end() {
    [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
    "$WINE_SERVER" -k 2>/dev/null || true
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
    [ "$headless" -eq 1 ] && wine_stop_private_display
}

client_session_start_client() {
    wine_run "$root/build/windows/app/qinghe.exe" >>"$1" 2>&1 &
    client_pid=$!
}
