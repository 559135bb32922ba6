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

source "$root/tests/lib/proxies.sh"
trap stop_started EXIT

user=dovitest
pass=$(head -c 9 /dev/urandom | od -An -tx1 | tr -d ' \n')
cc -shared -fPIC -O1 -o "$work/getpw_shim.so" "$here/getpw_shim.c" -ldl -lcrypt || exit 1

socks=$(free_port)
socks_auth=$(free_port)
http=$(free_port)

start_dante danted "$socks" none
start_dante danted-auth "$socks_auth" username DOVI_SHIM_USER=$user DOVI_SHIM_PASS=$pass LD_PRELOAD="$work/getpw_shim.so"
start_tinyproxy "$http" "BasicAuth $user $pass"

export DOVI_SOCKS_PORT=$socks DOVI_SOCKS_AUTH_PORT=$socks_auth DOVI_HTTP_PORT=$http
export DOVI_PROXY_USER=$user DOVI_PROXY_PASS=$pass
"$root/cmake/wine-run.sh" "$program"
