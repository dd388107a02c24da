# Sourced by scripts/test and scripts/run: installs the Debian packages the
# build, the tests and the local site need, when any is missing.
ZARN5_PACKAGES=(
  build-essential cmake ninja-build pkg-config openssl ccache
  qt6-base-dev libgl-dev
  libpq-dev postgresql postgresql-client
  libpcre2-dev libqrencode-dev zlib1g-dev libjpeg-dev libzip-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3-openpyxl
  fonts-liberation2
)

zarn5_install_deps() {
  local missing=()
  for p in "${ZARN5_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y "${missing[@]}"
  fi
}

# zarn5_build <root> <build> [targets...]: configures and builds (everything unless
# targets are named). In CI warnings fail the build. ZARN5_JOBS caps the parallel jobs
# of the build and of scripts/test (every core when unset).
zarn5_build() {
  local root=$1 build=$2
  shift 2
  local werror=OFF
  [ -n "${CI:-}" ] && werror=ON
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN5_WERROR=$werror >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$build" -j "${ZARN5_JOBS:-$(nproc)}" --target "$@"
  else
    cmake --build "$build" -j "${ZARN5_JOBS:-$(nproc)}"
  fi
}

# A loopback TCP port nobody listens on, outside the range the kernel takes the local
# ports of outgoing connections from: a port of that range can be free to connect to and
# still be some connection's own, and a server's bind to it then fails.
zarn5_free_port() {
  local p first=${1:-55432} last=65000 low high
  if read -r low high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null; then
    if [ "$high" -le 63535 ]; then
      first=$((high + 1)) last=65535
    elif [ "$low" -ge 12000 ]; then
      first=10000 last=$((low - 1))
    fi
  fi
  for p in $(seq "$(( first + RANDOM % ((last - first) / 2) ))" "$last") $(seq "$first" "$last"); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

ZARN5_PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

# zarn5_pg_start <datadir> <port> [server options]: a private cluster owned by the
# postgres user (initdb refuses root), listening on loopback only; the options (each
# "-c name=value") are added to the server's command line.
zarn5_pg_start() {
  local data=$1 port=$2 extra=${3:-} sock
  sock=$(dirname "$data")
  mkdir -p "$data"
  chown postgres:postgres "$data" "$sock"
  if [ ! -f "$data/PG_VERSION" ]; then
    su postgres -s /bin/sh -c "'$ZARN5_PGBIN/initdb' -D '$data' -U postgres -A trust -E UTF8 --locale=C.UTF-8" >/dev/null
  fi
  su postgres -s /bin/sh -c "'$ZARN5_PGBIN/pg_ctl' -D '$data' -l '$sock/postgres.log' -w -t 300 -o \"-p $port -k '$sock' -c listen_addresses=127.0.0.1 -c fsync=off $extra\" start" >/dev/null
}

# zarn5_pg_start_free <datadir> <first port> [server options]: zarn5_pg_start on a free
# port, another one when the server does not start on it (taken meanwhile), its log's
# last lines shown; the port in ZARN5_PG_PORT.
zarn5_pg_start_free() {
  local try
  for try in 1 2 3; do
    ZARN5_PG_PORT=$(zarn5_free_port "$2") || return 1
    zarn5_pg_start "$1" "$ZARN5_PG_PORT" "${3:-}" && return 0
    echo "The server did not start on port $ZARN5_PG_PORT; its log ends:" >&2
    tail -n 5 "$(dirname "$1")/postgres.log" >&2 || true
  done
  return 1
}

zarn5_pg_stop() {
  local data=$1
  [ -f "$data/postmaster.pid" ] || return 0
  su postgres -s /bin/sh -c "'$ZARN5_PGBIN/pg_ctl' -D '$data' -m fast -w stop" >/dev/null 2>&1 || true
}
