# Helpers of the test scripts that start real proxies and servers on 127.0.0.1.
# Source it after setting $work (the run's folder); started processes are added to $pids, and
# stop_started ends them (the caller traps it on EXIT).
pids=()
stop_started() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

wait_port() {  # wait_port <port>: up to 10 s for something to listen there
  python3 - "$1" <<'PY'
import socket, sys, time
for _ in range(200):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY
}

# start_dante <name> <port> <method: none|username> [env...]: danted with $work/<name>.conf;
# extra NAME=value words go into its environment (the user shim of the proxy tests).
start_dante() {
  local name=$1 port=$2 method=$3
  shift 3
  cat > "$work/$name.conf" <<CONF
logoutput: $work/$name.log
internal: 127.0.0.1 port = $port
external: 127.0.0.1
socksmethod: $method
clientmethod: none
user.privileged: root
user.unprivileged: nobody
client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: error }
socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 log: error connect }
CONF
  env "$@" /usr/sbin/danted -f "$work/$name.conf" -p "$work/$name.pid" >"$work/$name.out" 2>&1 </dev/null &
  pids+=($!)
  wait_port "$port" || { echo "danted ($name) did not start" >&2; cat "$work/$name.out" >&2; exit 1; }
}

# start_tinyproxy <port> [extra configuration lines]: tinyproxy with $work/tinyproxy.conf.
start_tinyproxy() {
  cat > "$work/tinyproxy.conf" <<CONF
Port $1
Listen 127.0.0.1
Timeout 30
MaxClients 20
Allow 127.0.0.1
LogFile "$work/tinyproxy.log"
PidFile "$work/tinyproxy.pid"
LogLevel Notice
${2:-}
CONF
  /usr/bin/tinyproxy -d -c "$work/tinyproxy.conf" >"$work/tinyproxy.out" 2>&1 </dev/null &
  pids+=($!)
  wait_port "$1" || { echo "tinyproxy did not start" >&2; cat "$work/tinyproxy.out" >&2; exit 1; }
}
