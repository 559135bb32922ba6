# CPU readings of the Wine benchmarks, sourced by them: a process's user and system ticks from
# /proc, and the persistent wineserver of the prefix in $WINEPREFIX.

# user + system ticks of a process (0 when it is gone).
ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  # Fields after the command (which may hold spaces) start at the state: utime is the 12th of them.
  set -- ${stat##*) }
  echo $(( ${12} + ${13} ))
}

# CPU nanoseconds of a process, all its threads (the scheduler's own count, finer than the clock
# ticks above; 0 when it is gone).
cpu_ns() {
  local t run sum=0
  for t in /proc/$1/task/*/schedstat; do
    read -r run _ <"$t" 2>/dev/null && sum=$((sum + run))
  done
  echo $sum
}

# The pid of the wineserver of this prefix (nothing when there is none).
wineserver_pid() {
  local p
  for p in /proc/[0-9]*; do
    case "$(cat "$p/comm" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
    # A process may end between the two looks: its environ is gone too.
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && { echo "${p#/proc/}"; return; }
  done
}
