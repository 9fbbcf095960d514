#!/usr/bin/env bash
# A whole installation on this machine, in one command: PostgreSQL (a throw-away cluster with the
# demo data), two server processes on it, and HAProxy in front of them with the configuration of
# packaging/haproxy/zerda-appserver.cfg, all from Debian's packages. Prints how to point the
# program at it, and stops everything on Ctrl+C (or SIGTERM).
#
#   scripts/run-cluster.sh [--port 9090] [--listen 127.0.0.1] [--items 2000] [--dir FOLDER]
#
# The servers listen on PORT+1 and PORT+2, PostgreSQL on PORT+10. The folder (a new temporary
# one by default, removed at the end) holds the cluster, the logs and the processes' numbers
# (s1.pid, s2.pid, haproxy.pid). ZERDA_APPSERVER names the server's program when it is not the
# one built in build/ nor an installed one.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port=9090
listen=127.0.0.1
items=2000
dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2 ;;
    --listen) listen="$2"; shift 2 ;;
    --items) items="$2"; shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    *) echo "Bilinmeyen seçenek: $1" >&2; exit 2 ;;
  esac
done

server="${ZERDA_APPSERVER:-}"
if [ -z "$server" ]; then
  if [ -x "$root/build/appserver/zerda-appserver" ]; then
    server="$root/build/appserver/zerda-appserver"
  else
    server="$(command -v zerda-appserver || true)"
  fi
fi
[ -x "$server" ] || { echo "zerda-appserver bulunamadı (önce derleyin ya da paketi kurun)" >&2; exit 1; }
pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[ -n "$pgbin" ] || { echo "PostgreSQL bulunamadı (postgresql paketi)" >&2; exit 1; }
command -v haproxy >/dev/null || { echo "HAProxy bulunamadı (haproxy paketi)" >&2; exit 1; }
config="$root/packaging/haproxy/zerda-appserver.cfg"
[ -f "$config" ] || config=/usr/share/doc/zerda-appserver/examples/zerda-appserver.cfg

made_dir=0
if [ -z "$dir" ]; then
  dir="$(mktemp -d -t zerda-kume.XXXXXX)"
  made_dir=1
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
pg_port=$((port + 10))
s1=$((port + 1))
s2=$((port + 2))

# PostgreSQL refuses to run as root: then it runs as Debian's user postgres.
as_postgres=()
if [ "$(id -u)" -eq 0 ]; then
  as_postgres=(runuser -u postgres --)
  chmod 755 "$dir"
fi
pg() { "${as_postgres[@]}" "$pgbin/$1" "${@:2}"; }

stop_all() {
  # A second Ctrl+C (or a TERM) while stopping must not leave half of it running.
  trap '' INT TERM
  trap - EXIT
  echo "Küme durduruluyor..."
  for name in haproxy s1 s2; do
    if [ -f "$dir/$name.pid" ]; then
      kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
    fi
  done
  for name in haproxy s1 s2; do
    if [ -f "$dir/$name.pid" ]; then
      pid="$(cat "$dir/$name.pid")"
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
      rm -f "$dir/$name.pid"
    fi
  done
  if [ -f "$dir/pg/postmaster.pid" ]; then
    pg pg_ctl -D "$dir/pg" -m fast -w stop >/dev/null 2>&1 || true
  fi
  if [ "$made_dir" -eq 1 ]; then rm -rf "$dir"; fi
  echo "Küme durduruldu."
  exit "$1"
}
# Stopped on purpose: a success; on a failure of this script, its status.
trap 'stop_all 0' INT TERM
trap 'stop_all $?' EXIT

mkdir -p "$dir/pg"
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir/pg"
if [ ! -f "$dir/pg/PG_VERSION" ]; then
  pg initdb -D "$dir/pg" -U zerda -A trust -E UTF8 --no-locale >"$dir/initdb.log"
fi
pg pg_ctl -D "$dir/pg" -l "$dir/pg/postgres.log" -w \
  -o "-p $pg_port -k $dir/pg -c listen_addresses=127.0.0.1" start >/dev/null
db="postgresql://zerda@127.0.0.1:$pg_port/b2b"
if ! pg psql -h 127.0.0.1 -p "$pg_port" -U zerda -d postgres -tAc \
  "SELECT 1 FROM pg_database WHERE datname = 'b2b'" | grep -q 1; then
  pg createdb -h 127.0.0.1 -p "$pg_port" -U zerda b2b
  echo "Örnek veriler yazılıyor ($items parça)..."
  "$server" --db "$db" init-demo --items "$items" >"$dir/init-demo.log"
fi

for n in 1 2; do
  sport=$((port + n))
  "$server" --db "$db" serve --listen 127.0.0.1 --port "$sport" --trusted-proxy 127.0.0.1 \
    >"$dir/s$n.log" 2>&1 &
  echo $! >"$dir/s$n.pid"
done
ZERDA_LISTEN="$listen:$port" ZERDA_SERVER1="127.0.0.1:$s1" ZERDA_SERVER2="127.0.0.1:$s2" \
  haproxy -db -f "$config" >"$dir/haproxy.log" 2>&1 &
echo $! >"$dir/haproxy.pid"

for _ in $(seq 100); do
  if curl -fsS "http://127.0.0.1:$port/healthz" >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.2
done
if [ "${ready:-0}" -ne 1 ]; then
  echo "Küme hazır olmadı; günlükler: $dir" >&2
  tail -n 5 "$dir"/s1.log "$dir"/haproxy.log >&2 || true
  exit 1
fi

cat <<EOF
Küme hazır: HAProxy http://$listen:$port/ -> sunucular 127.0.0.1:$s1 (pid $(cat "$dir/s1.pid")) ve 127.0.0.1:$s2 (pid $(cat "$dir/s2.pid")), PostgreSQL $db
Programı kümeye yöneltmek için bu bilgisayarı bir kullanıcıya bağlayıp programı başlatın:
  $server --db $db bind-workstation "\$(zerda-workstation-id)" DEMO
  ZERDA_B2B_HOST=$listen ZERDA_B2B_PORT=$port ZERDA_B2B_TLS=0 zerda-b2b      (şifre: 1234)
Günlükler ve süreç numaraları: $dir
Durdurmak için Ctrl+C.
EOF

# Waits for Ctrl+C; the trap stops everything.
while true; do
  sleep 1 &
  wait $! || true
done
