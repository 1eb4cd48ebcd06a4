# Sourced by the scripts that run the program as a user meets it (`make run`, the idle-CPU
# benchmark): the Wine prefix and display, the vendor service on loopback (when it is built) and
# the client, all stopped again when the script ends.
#   client_session_begin          prefix, display, build/run, the service; sets the exit trap
#   client_session_start_client   starts qinghe.exe in the background (client_pid), output to a log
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
        "$service" serve --db "$run_dir/service.db" --listen "127.0.0.1:${port:-17080}" \
            >>"$run_dir/service.log" 2>&1 &
        service_pid=$!
        service_address="http://127.0.0.1:${port:-17080}"
    fi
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
