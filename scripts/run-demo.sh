#!/usr/bin/env bash
# Builds everything, starts the reference server on a demo database, binds this machine's
# workstation to the demo dealer DEMO and launches the program. The server stops with it.
# The server serves HTTPS with a certificate made for the demo (kept in .demo/tls), and the program
# reaches it over TLS, trusting that certificate alone. --plain serves plain HTTP instead, for a
# closed network only: the passwords then travel in clear. (--tls, the default, is still taken.)
set -euo pipefail
tls=1
for arg in "$@"; do
  case "$arg" in
    --tls) tls=1 ;;
    --plain) tls=0 ;;
    *) echo "Bilinmeyen seçenek: $arg (--plain ya da --tls)" >&2; exit 2 ;;
  esac
done
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZERDA_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"

server="$build/appserver/zerda-appserver"
demo="$root/.demo"
db="$demo/demo.db"
port="${ZERDA_B2B_PORT:-9090}"
mkdir -p "$demo"

if [ ! -f "$db" ]; then
  "$server" --db "$db" init-demo --items "${ZERDA_DEMO_ITEMS:-20000}"
else
  echo "Var olan örnek veritabanı kullanılıyor: $db (yenisi için klasörü silin)"
fi

if id="$("$build/client/zerda-workstation-id")"; then
  "$server" --db "$db" bind-workstation "$id" DEMO
else
  echo "Bu makinenin iş istasyonu kimliği bulunamadı; giriş 'tanınmayan iş istasyonu' olarak görünecek." >&2
fi

cat <<USERS
Örnek kullanıcılar (kullanıcı adı / şifre):
  DEMO / 1234      bayi (müşteri tipi 3), bu makineye bağlı
  BAYI4 / 1234     bayi (müşteri tipi 4)
  SATICI / 1234    satıcı (müşteri tipi 2)
  TEMSILCI / 1234  satıcı (müşteri tipi 1)
Başka bir kullanıcıyla girmek için: $server --db $db bind-workstation $id KULLANICI
USERS

scheme=http
serve_options=()
if [ "$tls" = 1 ]; then
  certificate="$demo/tls/sunucu.pem"
  key="$demo/tls/sunucu.key"
  if [ ! -f "$certificate" ] || [ ! -f "$key" ]; then
    mkdir -p "$demo/tls"
    (umask 077 && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -days 825 -subj "/CN=Zerda B2B demo" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
      -keyout "$key" -out "$certificate" 2>/dev/null)
    echo "Örnek sertifika yapıldı: $certificate"
  fi
  serve_options=(--tls-cert "$certificate" --tls-key "$key")
  scheme=https
  export ZERDA_B2B_TLS=1 ZERDA_CA_FILE="$certificate"
else
  echo "UYARI: sunucu şifresiz HTTP ile çalışıyor; kullanıcı adları ve şifreler ağda açık gider." \
    "Bunu yalnızca kapalı bir ağda kullanın." >&2
  export ZERDA_B2B_TLS=0
fi

log="$demo/server.log"
"$server" --db "$db" serve --listen 127.0.0.1 --port "$port" "${serve_options[@]}" >"$log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  if grep -q "dinliyor" "$log" 2>/dev/null; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "Sunucu başlatılamadı:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
cat "$log"

export ZERDA_B2B_HOST=127.0.0.1 ZERDA_B2B_PORT="$port"
# The web host's pages, pictures, the update and the address look-up are the same server's.
web="$scheme://127.0.0.1:$port"
export ZERDA_WEB_BASE="${ZERDA_WEB_BASE:-$web/}" ZERDA_WEB_SECURE_BASE="${ZERDA_WEB_SECURE_BASE:-$web/}" \
  ZERDA_SITE_URL="${ZERDA_SITE_URL:-$web/}" ZERDA_UPDATE_BASE="${ZERDA_UPDATE_BASE:-$web}" \
  ZERDA_IPLOOKUP_BASE="${ZERDA_IPLOOKUP_BASE:-$web}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Ekran bulunamadı: program açılamıyor. Sunucu çalışıyor; durdurmak için Ctrl+C."
  wait "$server_pid"
else
  "$build/client/zerda-b2b"
fi
