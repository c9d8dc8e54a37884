#!/bin/sh
# Runs a test inside a private D-Bus session with a Secret Service, unlocked
# unless --locked comes first. Usage: run_in_keyring.sh [--locked] TEST_BINARY [ARGS...]
if [ -z "$QALM_IN_KEYRING_SESSION" ]; then
  QALM_IN_KEYRING_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi
locked=
if [ "$1" = "--locked" ]; then
  locked=1
  shift
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data"
unset DISPLAY
if [ -n "$locked" ]; then
  eval "$(gnome-keyring-daemon --start --components=secrets)"
else
  eval "$(printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets)"
fi
export GNOME_KEYRING_CONTROL
"$@"
