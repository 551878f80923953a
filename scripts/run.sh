#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvane.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh default
gui=build/default/src/app/korvane
cli=build/default/src/cli/korvane-cli
if [ -x "$gui" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$gui" "$@"
elif [ -x "$cli" ]; then
  [ -x "$gui" ] && echo "Sin pantalla gráfica: se muestra la herramienta de línea de órdenes." >&2
  "$cli" formats
  echo "Uso: $cli --help" >&2
else
  echo "No se encontró el programa compilado en build/default" >&2
  exit 1
fi
