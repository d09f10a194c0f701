# Sourced by the stages that test through a sound server: starts a private PulseAudio daemon
# with two null sinks, "a" (the default) and "b", and stops it again.
# start_pulse exports XDG_RUNTIME_DIR (the daemon's socket is $XDG_RUNTIME_DIR/pulse/native)
# and fails unless the daemon answers `pactl info`.

pulse_runtime_dir=""

start_pulse() {
  pulse_runtime_dir=$(mktemp -d /tmp/zol-pulse-XXXXXX)
  chmod 700 "$pulse_runtime_dir"
  export XDG_RUNTIME_DIR=$pulse_runtime_dir
  unset PULSE_SERVER PULSE_SINK
  # As root the daemon warns that it is meant for users, and runs all the same. Its blocks go
  # over the socket, not shared memory: with many clients at once PulseAudio 16 loses track of
  # their memfd blocks and aborts (pstream.c / memblock.c assertions, seen in the TSan runs).
  pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disable-shm=yes --log-target=file:"$pulse_runtime_dir/log" \
    -L "module-null-sink sink_name=a" -L "module-null-sink sink_name=b" -L module-native-protocol-unix \
    2> "$pulse_runtime_dir/start.log" || { cat "$pulse_runtime_dir/start.log"; return 1; }
  local tries
  for tries in $(seq 50); do
    pactl info > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the PulseAudio daemon does not answer:"
  cat "$pulse_runtime_dir/start.log" "$pulse_runtime_dir/log" 2>/dev/null | tail -20
  return 1
}

stop_pulse() {
  [ -n "$pulse_runtime_dir" ] || return 0
  local pid
  pid=$(cat "$pulse_runtime_dir/pulse/pid" 2>/dev/null || true)
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$pulse_runtime_dir"
  pulse_runtime_dir=""
}
