#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvane.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh default
bin=build/default
if [ -x "$bin/korvane" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$bin/korvane" "$@"
elif [ -x "$bin/korvane-cli" ]; then
  [ -x "$bin/korvane" ] && echo "Sin pantalla gráfica: se muestra la herramienta de línea de órdenes." >&2
  "$bin/korvane-cli" formats
  echo "Uso: $bin/korvane-cli --help" >&2
else
  echo "Compilado en $bin" >&2
fi
