# Sourced to test through PipeWire's PulseAudio server: starts a private session bus, pipewire,
# wireplumber and pipewire-pulse with two null sinks, "a" (the default) and "b", and stops them.
# start_pipewire exports XDG_RUNTIME_DIR, XDG_CONFIG_HOME, XDG_STATE_HOME and
# DBUS_SESSION_BUS_ADDRESS, and fails unless pactl reaches the server and sees both sinks.

pipewire_runtime_dir=""
pipewire_pids=()

start_pipewire() {
  pipewire_runtime_dir=$(mktemp -d /tmp/zol-pipewire-XXXXXX)
  chmod 700 "$pipewire_runtime_dir"
  local dir=$pipewire_runtime_dir
  # WirePlumber keeps the chosen default sink and the streams' volumes in its state: a private
  # one, so that no run starts from what an earlier one left.
  export XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state
  unset PULSE_SERVER PULSE_SINK
  # The graph may run at 44.1 kHz too: otherwise a 44.1 kHz stream is resampled to 48 kHz and
  # back on the way to a sink's monitor, and what is heard is no longer what was mixed.
  mkdir -p "$dir/config/pipewire/pipewire.conf.d"
  echo 'context.properties = { default.clock.allowed-rates = [ 44100 48000 ] }' \
    > "$dir/config/pipewire/pipewire.conf.d/zol-rates.conf"
  # WirePlumber exits at once without a session bus; headless there is none unless we start one.
  dbus-daemon --session --fork --address="unix:path=$dir/bus" --print-pid > "$dir/dbus.pid" || return 1
  pipewire_pids+=("$(cat "$dir/dbus.pid")")
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
  local program
  for program in pipewire wireplumber pipewire-pulse; do
    "$program" > "$dir/$program.log" 2>&1 &
    pipewire_pids+=("$!")
    sleep 0.5
  done
  local tries
  for tries in $(seq 50); do
    pactl info > /dev/null 2>&1 && break
    sleep 0.1
  done
  pactl load-module module-null-sink sink_name=a > /dev/null &&
    pactl load-module module-null-sink sink_name=b > /dev/null || { tail -n 20 "$dir"/*.log; return 1; }
  for tries in $(seq 50); do
    pactl set-default-sink a 2> /dev/null && [ "$(pactl get-default-sink)" = a ] && return 0
    sleep 0.1
  done
  echo "PipeWire's server does not take sink a as its default:"
  tail -n 20 "$dir"/*.log
  return 1
}

stop_pipewire() {
  [ -n "$pipewire_runtime_dir" ] || return 0
  local pid
  for pid in "${pipewire_pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pipewire_pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  done
  rm -rf "$pipewire_runtime_dir"
  pipewire_runtime_dir=""
  pipewire_pids=()
}
