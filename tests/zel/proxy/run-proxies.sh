#!/usr/bin/env bash
# Runs the proxy socket's Wine test against real proxy servers on 127.0.0.1:
#   danted without authentication (SOCKS4 and SOCKS5), danted with user name and password
#   (SOCKS5), tinyproxy with Basic credentials (HTTP CONNECT).
# Usage: run-proxies.sh <build dir> <test program>
# danted checks user names against the system's user database; a small preloaded helper
# (getpw_shim.c) makes the test's one user known to it without changing that database. The
# password is made fresh for every run.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$1
program=$2
work="$build/zel-proxies"
rm -rf "$work"
mkdir -p "$work"

pids=()
stop_servers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap stop_servers EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
wait_port() {
  python3 - "$1" <<'PY'
import socket, sys, time
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY
}

user=dovitest
pass=$(head -c 9 /dev/urandom | od -An -tx1 | tr -d ' \n')
cc -shared -fPIC -O1 -o "$work/getpw_shim.so" "$here/getpw_shim.c" -ldl -lcrypt || exit 1

socks=$(free_port)
socks_auth=$(free_port)
http=$(free_port)

write_dante() {  # file port method
  cat > "$1" <<CONF
logoutput: $work/$(basename "$1" .conf).log
internal: 127.0.0.1 port = $2
external: 127.0.0.1
socksmethod: $3
clientmethod: none
user.privileged: root
user.unprivileged: nobody
client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: error }
socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 log: error connect }
CONF
}
write_dante "$work/danted.conf" "$socks" none
write_dante "$work/danted-auth.conf" "$socks_auth" username
cat > "$work/tinyproxy.conf" <<CONF
Port $http
Listen 127.0.0.1
Timeout 30
MaxClients 20
Allow 127.0.0.1
BasicAuth $user $pass
LogFile "$work/tinyproxy.log"
PidFile "$work/tinyproxy.pid"
LogLevel Notice
CONF

/usr/sbin/danted -f "$work/danted.conf" -p "$work/danted.pid" >"$work/danted.out" 2>&1 </dev/null &
pids+=($!)
DOVI_SHIM_USER=$user DOVI_SHIM_PASS=$pass LD_PRELOAD="$work/getpw_shim.so" \
  /usr/sbin/danted -f "$work/danted-auth.conf" -p "$work/danted-auth.pid" >"$work/danted-auth.out" 2>&1 </dev/null &
pids+=($!)
/usr/bin/tinyproxy -d -c "$work/tinyproxy.conf" >"$work/tinyproxy.out" 2>&1 </dev/null &
pids+=($!)
for port in "$socks" "$socks_auth" "$http"; do
  wait_port "$port" || { echo "proxy on port $port did not start" >&2; cat "$work"/*.out >&2; exit 1; }
done

export DOVI_SOCKS_PORT=$socks DOVI_SOCKS_AUTH_PORT=$socks_auth DOVI_HTTP_PORT=$http
export DOVI_PROXY_USER=$user DOVI_PROXY_PASS=$pass
"$root/cmake/wine-run.sh" "$program"
