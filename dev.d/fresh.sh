# shellcheck shell=bash disable=SC2154  # root and fresh_pkgs are dev's
# ./dev fresh: ./dev test, ./dev build, ./dev package and an install of the package, in a
# minimal Debian 12 made anew for the run from the committed HEAD. Sourced by ./dev before
# any of it runs (it uses dev's root, fresh_pkgs, ensure_packages and retry_once), and again
# by the ./dev fresh-inside that fresh starts in the run's own mount namespace.
#
# The minimal root is made once with debootstrap and kept as a tarball in the cache
# ($TOVIK_FRESH_CACHE, else build/fresh/cache), with apt's downloaded packages beside it;
# every run unpacks a pristine copy of it into build/fresh/root, so that nothing a run
# installed can hide a missing install step from the next. Everything is mounted in a
# mount namespace of the run's own, which ends with it, whatever ends the run.
fresh_cache=${TOVIK_FRESH_CACHE:-$root/build/fresh/cache}
fresh_dir=$root/build/fresh
fresh_root=$fresh_dir/root
fresh_logs=$fresh_dir/logs
fresh_mirror=http://deb.debian.org/debian
fresh_base_days=30  # the cached root is made anew when older

fresh_sources() {
  cat <<EOF
Types: deb
URIs: $fresh_mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
}

# Stops when anything is mounted below DIR, which a removal would reach into.
fresh_refuse_mounts() {
  if awk -v d="$1/" 'index($5, d) == 1 {found = 1} END {exit !found}' /proc/self/mountinfo; then
    echo "something is still mounted below $1: unmount it first" >&2
    exit 1
  fi
}

# Makes the cached root, unless a recent one is there. debootstrap mounts /proc and /sys in
# the new root: in a mount namespace of its own, they go when it ends.
fresh_base() {
  local base=$fresh_cache/bookworm-minbase.tar
  if [ -f "$base" ] && [ -n "$(find "$base" -mtime -"$fresh_base_days")" ]; then return 0; fi
  local tmp=$fresh_cache/bootstrap.tmp
  fresh_refuse_mounts "$tmp"
  rm -rf "$tmp" && mkdir -p "$tmp"
  retry_once unshare --mount --propagation private debootstrap --variant=minbase bookworm "$tmp" \
    "$fresh_mirror" || return 1
  rm -rf "$tmp"/var/cache/apt/archives/*.deb "$tmp"/var/lib/apt/lists/*_Packages
  tar -C "$tmp" -cf "$base.new" . && mv "$base.new" "$base" && rm -rf "$tmp"
}

# A pristine copy of the cached root, with the sources, the resolver and the clone.
fresh_unpack() {
  fresh_refuse_mounts "$fresh_root"
  rm -rf "$fresh_root" && mkdir -p "$fresh_root"
  tar -C "$fresh_root" -xf "$fresh_cache/bookworm-minbase.tar"
  rm -f "$fresh_root"/etc/apt/sources.list
  fresh_sources >"$fresh_root"/etc/apt/sources.list.d/debian.sources
  echo 'Acquire::Retries "2";' >"$fresh_root"/etc/apt/apt.conf.d/80-retries
  cp -L /etc/resolv.conf "$fresh_root"/etc/resolv.conf
  # The certificates this machine trusts, for npm's registry: a network that reaches
  # it through a proxy of its own is trusted inside the root as it is outside.
  local ca=${NODE_EXTRA_CA_CERTS:-${SSL_CERT_FILE:-/etc/ssl/certs/ca-certificates.crt}}
  if [ -f "$ca" ]; then cp -L "$ca" "$fresh_root"/etc/tovik-fresh-ca.crt; fi
  git clone -q --no-checkout "$root" "$fresh_root"/src/tovik &&
    git -C "$fresh_root"/src/tovik checkout -q --detach "$(git -C "$root" rev-parse HEAD)"
}

# The steps inside the root, each as "NAME COMMAND" run by bash in /src/tovik.
fresh_steps=(
  "packages ./dev packages"
  "build ./dev build"
  "test ./dev test"
  "package ./dev package"
  "deb bash tests/package/installed_deb.sh"
)

# Run in the run's own mount namespace (./dev fresh starts it): mounts, then the steps.
fresh_mounts=()
fresh_mount() {  # TARGET MOUNT_ARGUMENTS...
  local target=$1; shift
  mount "$@" "$target" || return 1
  fresh_mounts+=("$target")
}
fresh_cleanup() {
  local p i
  # Whatever the steps left running inside the root ends before its mounts go. (-ef, not
  # a readlink per process: a fork each took over a minute on a busy machine.)
  for p in /proc/[0-9]*; do
    if [ "$p/root" -ef "$fresh_root" ]; then kill -9 "${p#/proc/}" 2>/dev/null || true; fi
  done
  for ((i = ${#fresh_mounts[@]} - 1; i >= 0; i--)); do umount -l "${fresh_mounts[i]}" 2>/dev/null || true; done
}
fresh_inside() {
  trap fresh_cleanup EXIT
  trap 'exit 130' INT TERM
  mkdir -p "$fresh_cache/apt-archives/partial"
  fresh_mount "$fresh_root/proc" -t proc proc
  fresh_mount "$fresh_root/dev" --bind /dev
  fresh_mount "$fresh_root/dev/shm" -t tmpfs -o mode=1777 shm
  fresh_mount "$fresh_root/var/cache/apt/archives" --bind "$fresh_cache/apt-archives"
  local step name command start ca=()
  [ -f "$fresh_root"/etc/tovik-fresh-ca.crt ] && ca=(NODE_EXTRA_CA_CERTS=/etc/tovik-fresh-ca.crt)
  for step in "${fresh_steps[@]}"; do
    name=${step%% *} command=${step#* }
    start=$(date +%s)
    if ! chroot "$fresh_root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
         HOME=/root LANG=C.UTF-8 CI="${CI:-}" TOVIK_ALL_TESTS=1 "${ca[@]}" \
         bash -c "cd /src/tovik && $command" \
         </dev/null >"$fresh_logs/$name.log" 2>&1; then
      echo "$name FAIL $(($(date +%s) - start))" >>"$fresh_logs/steps"
      return 1
    fi
    echo "$name pass $(($(date +%s) - start))" >>"$fresh_logs/steps"
  done
}

fresh() {
  ensure_packages "${fresh_pkgs[@]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "fresh: FAIL: needs root (debootstrap, chroot and mounts)"
    exit 1
  fi
  rm -rf "$fresh_logs" && mkdir -p "$fresh_logs" "$fresh_cache"
  local start
  start=$(date +%s)
  if ! fresh_base >"$fresh_logs/root.log" 2>&1; then
    echo "fresh: FAIL at making the minimal root; log: $fresh_logs/root.log"
    tail -n 20 "$fresh_logs/root.log"
    exit 1
  fi
  if ! fresh_unpack >"$fresh_logs/unpack.log" 2>&1; then
    echo "fresh: FAIL at unpacking the root and cloning HEAD; log: $fresh_logs/unpack.log"
    tail -n 20 "$fresh_logs/unpack.log"
    exit 1
  fi
  echo "root pass $(($(date +%s) - start))" >"$fresh_logs/steps"
  local rc=0 interrupted=0
  trap 'interrupted=1' INT TERM
  unshare --mount --propagation private -- bash "$root/dev" fresh-inside || rc=$?
  trap - INT TERM
  local figures
  figures=$(awk '{printf "%s%s %d s", (NR > 1 ? ", " : ""), $1, $3}' "$fresh_logs/steps")
  if [ "$rc" -ne 0 ]; then
    local failed
    failed=$(awk '$2 == "FAIL" {print $1}' "$fresh_logs/steps")
    if [ "$interrupted" -eq 1 ]; then
      echo "fresh: stopped by an interrupt${failed:+ in $failed} ($figures); logs: $fresh_logs"
      exit 130
    elif [ -z "$failed" ]; then
      echo "fresh: FAIL (stopped, exit $rc) ($figures); logs: $fresh_logs"
    else
      echo "fresh: FAIL at $failed ($figures); log: $fresh_logs/$failed.log"
      tail -n 25 "$fresh_logs/$failed.log"
    fi
    exit 1
  fi
  # The suite's ctest, the first in the log (the fuzz build's brief runs follow it).
  local ctest_time
  ctest_time=$(awk 'sub(/^Total Test time \(real\) = */, "") {print int($0); exit}' "$fresh_logs/test.log")
  local deb_kib
  deb_kib=$(du -ck "$fresh_root"/src/tovik/build/package/*.deb 2>/dev/null | tail -n 1 | cut -f1)
  echo "fresh: pass ($figures, of which ctest ${ctest_time:-?} s; the packages ${deb_kib:-?} KiB); logs: $fresh_logs"
  fresh_refuse_mounts "$fresh_root"
  rm -rf "$fresh_root"
}
