# ftp-get-large, ftp-put-large, ftps-get-large, ftps-put-large: a 500 MB
# file through the remote worker from and to a loopback proftpd (plain FTP;
# implicit FTPS with a throwaway CA), beside curl doing the same transfer
# (curl --ssl-reqd for FTPS). The server runs as root's "nobody" user.
BENCH_NAMES+=(ftp-get-large ftp-put-large ftps-get-large ftps-put-large)
BENCH_PACKAGES+=(curl proftpd-core proftpd-mod-crypto openssl)

bench_remote_server() {
  [ -n "${BENCH_REMOTE_PORT:-}" ] && return 0
  local d="$BENCH_DATA/remote"
  mkdir -p "$d/root" "$d/local"
  chmod 755 "$d"
  if [ ! -s "$d/root/large.bin" ]; then
    head -c $((500 * 1024 * 1024)) /dev/urandom > "$d/root/large.bin"
  fi
  [ -s "$d/local/large.bin" ] || cp "$d/root/large.bin" "$d/local/large.bin"
  if [ ! -s "$d/ca.pem" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$d/ca.key" -out "$d/ca.pem" -days 30 -subj "/CN=Bench CA" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout "$d/server.key" -out "$d/server.csr" -subj "/CN=localhost" 2>/dev/null
    echo "subjectAltName=DNS:localhost,IP:127.0.0.1" > "$d/ext.cnf"
    openssl x509 -req -in "$d/server.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial -out "$d/server.pem" \
      -days 30 -extfile "$d/ext.cnf" 2>/dev/null
  fi
  local uid gid
  uid=$(id -u nobody); gid=$(id -g nobody)
  chown -R nobody "$d/root"
  echo "bench:$(openssl passwd -1 secret):$uid:$gid::$d/root:/bin/false" > "$d/passwd"
  chmod 600 "$d/passwd"
  echo "nogroup:x:$gid:" > "$d/group"
  BENCH_REMOTE_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  BENCH_REMOTE_TLS_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  local common="AuthOrder mod_auth_file.c
AuthUserFile $d/passwd
AuthGroupFile $d/group
DefaultRoot ~
RequireValidShell off
AllowOverwrite on
TLSEngine on
TLSRSACertificateFile $d/server.pem
TLSRSACertificateKeyFile $d/server.key
TLSVerifyClient off"
  cat > "$d/proftpd.conf" <<CONF
ServerType standalone
ServerName "bench"
Port $BENCH_REMOTE_PORT
DefaultAddress 127.0.0.1
SocketBindTight on
User nobody
Group nogroup
PidFile $d/proftpd.pid
ScoreboardFile $d/scoreboard
DelayEngine off
WtmpLog off
UseIPv6 off
UseReverseDNS off
ModulePath /usr/lib/proftpd
LoadModule mod_tls.c
$common
<VirtualHost 127.0.0.1>
Port $BENCH_REMOTE_TLS_PORT
$common
TLSOptions UseImplicitSSL
TLSRequired on
</VirtualHost>
CONF
  proftpd -n -q -c "$d/proftpd.conf" >/dev/null 2>&1 &
  bench_on_exit $!
  for _ in $(seq 1 100); do
    curl -s -o /dev/null --user bench:secret "ftp://127.0.0.1:$BENCH_REMOTE_PORT/" && return 0
    sleep 0.1
  done
  echo "remote: proftpd did not start" >&2
}

bench_ftp_get_large_prepare() { bench_remote_server; }
bench_ftp_get_large_ours() {
  "${BENCH_BIN}_remote" get ftp 127.0.0.1 "$BENCH_REMOTE_PORT" bench secret large.bin "$BENCH_DATA/remote/got.bin" >/dev/null
}
bench_ftp_get_large_peer() {
  curl -s --user bench:secret -o "$BENCH_DATA/remote/got.bin" "ftp://127.0.0.1:$BENCH_REMOTE_PORT/large.bin"
}
bench_ftp_put_large_prepare() { bench_remote_server; }
bench_ftp_put_large_ours() {
  "${BENCH_BIN}_remote" put ftp 127.0.0.1 "$BENCH_REMOTE_PORT" bench secret put.bin "$BENCH_DATA/remote/local/large.bin" >/dev/null
}
bench_ftp_put_large_peer() {
  curl -s --user bench:secret -T "$BENCH_DATA/remote/local/large.bin" "ftp://127.0.0.1:$BENCH_REMOTE_PORT/put.bin"
}
bench_ftps_get_large_prepare() { bench_remote_server; }
bench_ftps_get_large_ours() {
  SSL_CERT_FILE="$BENCH_DATA/remote/ca.pem" "${BENCH_BIN}_remote" get ftps localhost "$BENCH_REMOTE_TLS_PORT" bench secret large.bin \
    "$BENCH_DATA/remote/got.bin" >/dev/null
}
bench_ftps_get_large_peer() {
  curl -s --ssl-reqd --cacert "$BENCH_DATA/remote/ca.pem" --user bench:secret -o "$BENCH_DATA/remote/got.bin" \
    "ftps://localhost:$BENCH_REMOTE_TLS_PORT/large.bin"
}
bench_ftps_put_large_prepare() { bench_remote_server; }
bench_ftps_put_large_ours() {
  SSL_CERT_FILE="$BENCH_DATA/remote/ca.pem" "${BENCH_BIN}_remote" put ftps localhost "$BENCH_REMOTE_TLS_PORT" bench secret put.bin \
    "$BENCH_DATA/remote/local/large.bin" >/dev/null
}
bench_ftps_put_large_peer() {
  curl -s --ssl-reqd --cacert "$BENCH_DATA/remote/ca.pem" --user bench:secret -T "$BENCH_DATA/remote/local/large.bin" \
    "ftps://localhost:$BENCH_REMOTE_TLS_PORT/put.bin"
}

# sftp-get-large, sftp-put-large: the same 500 MB file over SFTP from and to
# a loopback sshd (internal-sftp, a throwaway user "vbench"), beside
# OpenSSH's "sftp -b" with a key.
BENCH_NAMES+=(sftp-get-large sftp-put-large)
BENCH_PACKAGES+=(openssh-server openssh-client)

bench_remote_sshd() {
  [ -n "${BENCH_SSHD_PORT:-}" ] && return 0
  bench_remote_server
  local d="$BENCH_DATA/remote/ssh"
  mkdir -p "$d/keys"
  id vbench >/dev/null 2>&1 || useradd -M -d "$BENCH_DATA/remote/root" -s /bin/sh vbench
  echo "vbench:Bench-pass-1" | chpasswd
  chown -R vbench "$BENCH_DATA/remote/root"
  [ -s "$d/hostkey" ] || ssh-keygen -q -t ed25519 -N '' -f "$d/hostkey"
  [ -s "$d/client" ] || ssh-keygen -q -t ed25519 -N '' -f "$d/client"
  cp "$d/client.pub" "$d/keys/vbench"
  mkdir -p /run/sshd
  BENCH_SSHD_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat > "$d/sshd_config" <<CONF
Port $BENCH_SSHD_PORT
ListenAddress 127.0.0.1
HostKey $d/hostkey
UsePAM no
PasswordAuthentication yes
AuthorizedKeysFile $d/keys/%u
StrictModes no
PidFile $d/sshd.pid
Subsystem sftp internal-sftp
AllowUsers vbench
CONF
  /usr/sbin/sshd -D -e -f "$d/sshd_config" >/dev/null 2>&1 &
  bench_on_exit $!
  export HOME="$BENCH_DATA/remote/home"
  mkdir -p "$HOME"
  for _ in $(seq 1 100); do
    (echo > "/dev/tcp/127.0.0.1/$BENCH_SSHD_PORT") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "remote: sshd did not start" >&2
}
bench_sftp_opts() {
  echo -P "$BENCH_SSHD_PORT" -i "$BENCH_DATA/remote/ssh/client" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -q
}
bench_sftp_get_large_prepare() { bench_remote_sshd; }
bench_sftp_get_large_ours() {
  "${BENCH_BIN}_remote" get sftp 127.0.0.1 "$BENCH_SSHD_PORT" vbench Bench-pass-1 large.bin "$BENCH_DATA/remote/got.bin" >/dev/null
}
bench_sftp_get_large_peer() {
  echo "get large.bin $BENCH_DATA/remote/got.bin" | sftp $(bench_sftp_opts) -b - vbench@127.0.0.1 >/dev/null
}
bench_sftp_put_large_prepare() { bench_remote_sshd; }
bench_sftp_put_large_ours() {
  "${BENCH_BIN}_remote" put sftp 127.0.0.1 "$BENCH_SSHD_PORT" vbench Bench-pass-1 put.bin "$BENCH_DATA/remote/local/large.bin" >/dev/null
}
bench_sftp_put_large_peer() {
  echo "put $BENCH_DATA/remote/local/large.bin put.bin" | sftp $(bench_sftp_opts) -b - vbench@127.0.0.1 >/dev/null
}

# ftp-put-many, ftpes-put-many: 1,000 files of 2.7 KB in 10 folders uploaded
# with their folders into a new remote folder (plain FTP; explicit FTPS),
# beside lftp's "mirror -R" of the same tree.
BENCH_NAMES+=(ftp-put-many ftpes-put-many)
BENCH_PACKAGES+=(lftp)

bench_remote_many_tree() {
  local t="$BENCH_DATA/remote/many"
  [ -d "$t/d9" ] && return 0
  python3 - "$t" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(7)
for d in range(10):
    os.makedirs(os.path.join(root, "d%d" % d), exist_ok=True)
    for f in range(100):
        with open(os.path.join(root, "d%d" % d, "page%03d.html" % f), "w") as out:
            out.write("".join(rnd.choice("abcdefghij <>/\n") for _ in range(2700)))
PY
}
bench_ftp_put_many_prepare() { bench_remote_server; bench_remote_many_tree; }
bench_ftp_put_many_ours() {
  "${BENCH_BIN}_remote" putmany ftp 127.0.0.1 "$BENCH_REMOTE_PORT" bench secret "ours$RANDOM$RANDOM" "$BENCH_DATA/remote/many" >/dev/null
}
bench_ftp_put_many_peer() {
  lftp -c "set ftp:ssl-allow false; open -u bench,secret ftp://127.0.0.1:$BENCH_REMOTE_PORT; mirror -R $BENCH_DATA/remote/many peer$RANDOM$RANDOM" >/dev/null
}
bench_ftpes_put_many_prepare() { bench_remote_server; bench_remote_many_tree; }
bench_ftpes_put_many_ours() {
  SSL_CERT_FILE="$BENCH_DATA/remote/ca.pem" "${BENCH_BIN}_remote" putmany ftpes localhost "$BENCH_REMOTE_PORT" bench secret \
    "ours$RANDOM$RANDOM" "$BENCH_DATA/remote/many" >/dev/null
}
bench_ftpes_put_many_peer() {
  lftp -c "set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:ca-file $BENCH_DATA/remote/ca.pem; open -u bench,secret ftp://localhost:$BENCH_REMOTE_PORT; mirror -R $BENCH_DATA/remote/many peer$RANDOM$RANDOM" >/dev/null
}

# publish-1000, publish-1000-safe: the same 1,000 files published through
# the File Transfer window, beside lftp's "mirror -R", both sides doing the
# same work on the server. publish-1000 (safe mode off) creates the files:
# ours in an empty remote folder made before each run, lftp in a new folder.
# publish-1000-safe replaces them: ours over the files of the previous run,
# each through a temporary name renamed into place; lftp ("--transfer-all")
# over its own copy, which it removes file by file before sending each. (On
# ext4 a server overwriting a file in place, or renaming over it, flushes the
# file, which creating or removing does not: comparing a replacing side with
# a creating one measures the server's disk, not the client.)
# remote-save: a 1 MB remote document saved through the File Transfer window
# (safe mode, the default) until it counts as saved, beside curl -T with
# its login.
BENCH_NAMES+=(publish-1000 publish-1000-safe remote-save)

bench_remote_folder() {
  curl -s --user bench:secret --ftp-create-dirs -T /dev/null "ftp://127.0.0.1:$BENCH_REMOTE_PORT/$1/.keep" >/dev/null
}
bench_publish_1000_prepare() { bench_remote_server; bench_remote_many_tree; }
bench_publish_1000_ours_setup() {
  BENCH_PUB_FOLDER="pub$RANDOM$RANDOM"
  bench_remote_folder "$BENCH_PUB_FOLDER"
}
bench_publish_1000_ours() {
  "${BENCH_BIN}_transfer" publish 127.0.0.1 "$BENCH_REMOTE_PORT" bench secret "/$BENCH_PUB_FOLDER" "$BENCH_DATA/remote/many" 0 >/dev/null
}
bench_publish_1000_peer() {
  lftp -c "set ftp:ssl-allow false; open -u bench,secret ftp://127.0.0.1:$BENCH_REMOTE_PORT; mirror -R $BENCH_DATA/remote/many peer$RANDOM$RANDOM" >/dev/null
}
bench_publish_1000_safe_prepare() {
  bench_remote_server; bench_remote_many_tree; bench_remote_folder pubsafe
  # Both sides start from a published copy.
  "${BENCH_BIN}_transfer" publish 127.0.0.1 "$BENCH_REMOTE_PORT" bench secret /pubsafe "$BENCH_DATA/remote/many" 0 >/dev/null
  bench_publish_1000_safe_peer
}
bench_publish_1000_safe_ours() {
  "${BENCH_BIN}_transfer" publish 127.0.0.1 "$BENCH_REMOTE_PORT" bench secret /pubsafe "$BENCH_DATA/remote/many" 1 >/dev/null
}
bench_publish_1000_safe_peer() {
  lftp -c "set ftp:ssl-allow false; open -u bench,secret ftp://127.0.0.1:$BENCH_REMOTE_PORT; mirror -R --transfer-all $BENCH_DATA/remote/many peersafe" >/dev/null
}

bench_remote_save_prepare() {
  bench_remote_server
  bench_remote_folder save
  local f="$BENCH_DATA/remote/page.html"
  [ -s "$f" ] || python3 -c 'import sys; sys.stdout.write("".join("<p>line %06d of the remote page</p>\n" % i for i in range(28000)))' > "$f"
}
bench_remote_save_ours() {
  "${BENCH_BIN}_transfer" save 127.0.0.1 "$BENCH_REMOTE_PORT" bench secret /save "$BENCH_DATA/remote/page.html" 1 >/dev/null
}
bench_remote_save_peer() {
  curl -s --user bench:secret -T "$BENCH_DATA/remote/page.html" "ftp://127.0.0.1:$BENCH_REMOTE_PORT/save/page.html"
}

# remote-list: the FTP Explorer connects and shows a folder of 10,000
# entries (timed inside the running program from Connect until the listing
# is shown), beside lftp's "cls -l" of the same folder. remote-edit: Edit
# File on a 5 MB remote page until its document is open, beside curl -o.
# Each round connects once. proftpd greets a connection made within about
# half a second after an earlier session's process has ended only 0.2-0.45 s
# later (a bare socket client sees the same), so the rounds here, the peer's
# runs and remote-save's runs all carry some of that wait; its MLSD of the
# folder takes about 0.2 s on the server, its LIST about 0.1 s.
BENCH_NAMES+=(remote-list remote-edit)

bench_remote_big_folder() {
  local d="$BENCH_DATA/remote/root/big10k"
  if [ ! -e "$d/f09999.txt" ]; then
    mkdir -p "$d"
    python3 - "$d" <<'PY'
import os, sys
for i in range(10000):
    open(os.path.join(sys.argv[1], "f%05d.txt" % i), "w").close()
PY
    chown -R nobody "$d"
  fi
  local e="$BENCH_DATA/remote/root/edit"
  if [ ! -s "$e/page5m.html" ]; then
    mkdir -p "$e"
    python3 -c 'import sys; sys.stdout.write("".join("<p>line %06d of the remote page, edited in place</p>\n" % i for i in range(96000)))' > "$e/page5m.html"
    chown -R nobody "$e"
  fi
}
bench_remote_list_prepare() { bench_remote_server; bench_remote_big_folder; vellumo_build vellumo_bench_ftpmanager >/dev/null; }
bench_remote_list_ours_median() {
  "${BENCH_BIN}_ftpmanager" list 127.0.0.1 "$BENCH_REMOTE_PORT" bench secret /big10k "$RUNS" 2>/dev/null | tail -1
}
bench_remote_list_ours() { bench_remote_list_ours_median; }
bench_remote_list_peer() {
  lftp -c "set ftp:ssl-allow false; open -u bench,secret ftp://127.0.0.1:$BENCH_REMOTE_PORT; cls -l /big10k" >/dev/null
}
bench_remote_edit_prepare() { bench_remote_server; bench_remote_big_folder; vellumo_build vellumo_bench_ftpmanager >/dev/null; }
bench_remote_edit_ours_median() {
  "${BENCH_BIN}_ftpmanager" edit 127.0.0.1 "$BENCH_REMOTE_PORT" bench secret /edit page5m.html "$RUNS" 2>/dev/null | tail -1
}
bench_remote_edit_ours() { bench_remote_edit_ours_median; }
bench_remote_edit_peer() {
  curl -s --user bench:secret -o "$BENCH_DATA/remote/got5m.html" "ftp://127.0.0.1:$BENCH_REMOTE_PORT/edit/page5m.html"
}
