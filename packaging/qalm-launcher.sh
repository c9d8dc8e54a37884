#!/bin/sh
# Starts the installed client from its own folder (<prefix>/lib/qalm), where it finds
# its skin, web-process extension and files beside itself. Works from any prefix.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/qalm/qalm" "$@"
