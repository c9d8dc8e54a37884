#!/bin/sh
# Runs a test inside a private D-Bus session with an unlocked Secret Service.
# Usage: run_in_keyring.sh TEST_BINARY [ARGS...]
if [ -z "$QALM_IN_KEYRING_SESSION" ]; then
  QALM_IN_KEYRING_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data"
unset DISPLAY
eval "$(printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
"$@"
