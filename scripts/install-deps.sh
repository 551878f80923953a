#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Korvane needs.
# Quick when everything is already there: dpkg is asked first, apt only when needed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev
  libsqlite3-dev sqlite3 libzip-dev zipcmp libpugixml-dev libexpat1-dev zlib1g-dev libicu-dev
  unixodbc unixodbc-dev odbc-mdbtools libsqliteodbc mdbtools
  libsimpleini-dev libsimdjson-dev jq libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-openpyxl python3-xlrd python3-xlwt python3-dbfread python3-pandas
  qpdf poppler-utils libxml2-utils locales time bc xauth xvfb
  clang-format dpkg-dev
  qt6-translations-l10n openbox x11-utils
  libpoppler-cpp-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Faltan paquetes. Ejecute:" >&2
    echo "sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The ODBC driver manager must know the drivers by name; the Debian packages
# register them in /etc/odbcinst.ini, but an image that skipped the maintainer
# scripts may lack the entries.
register_driver() {
  local name="$1" lib="$2"
  [ -f "$lib" ] || return 0
  if ! odbcinst -q -d 2>/dev/null | grep -qx "\[$name\]"; then
    if [ "$(id -u)" -eq 0 ]; then
      printf '[%s]\nDescription=%s\nDriver=%s\nSetup=%s\nUsageCount=1\n' \
        "$name" "$name" "$lib" "$lib" > "/tmp/korvane-odbc-$$.ini"
      odbcinst -i -d -f "/tmp/korvane-odbc-$$.ini" >/dev/null
      rm -f "/tmp/korvane-odbc-$$.ini"
    fi
  fi
}
register_driver "MDBTools" "/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so"
register_driver "SQLite3" "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"

# A decimal-comma locale for the locale-independence tests.
if [ "$(id -u)" -eq 0 ] && ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf8$'; then
  localedef -i es_ES -f UTF-8 es_ES.UTF-8 >/dev/null 2>&1 || true
fi
exit 0
