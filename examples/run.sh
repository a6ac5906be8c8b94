#!/usr/bin/env bash
# Builds everything natively and runs the example job: a 16-block image programmed and verified
# on four sockets with different bad blocks, using "Skip Bad Blocks". On a fresh Debian machine
# it first installs the packages it needs (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

pkgs="cmake g++ make googletest libgtest-dev libgmock-dev libcli11-dev libtomlplusplus-dev nlohmann-json3-dev"
missing=""
for p in $pkgs; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "== installing:$missing"
  # Another apt-get (an unattended upgrade, say) may hold the lock: wait for it.
  apt_wait="-o DPkg::Lock::Timeout=600"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get $apt_wait update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get $apt_wait install -y -qq $missing >/dev/null
fi

build=build/example
echo "== building in $build"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"

run="$build/four-sockets"
mkdir -p "$run"
cp examples/four-sockets.toml "$run/"
"$build/tools/nandprog/nandprog-mkimage" "$run/image.bin" --blocks 16

echo "== running the example job"
set +e
"$build/tools/nandprog/nandprog" run "$run/four-sockets.toml" -o "$run/results" --dump=0-19
status=$?
set -e
echo "== job file and image: $run"
echo "== results (report.json, eventlog.txt, debug.txt, socket-N.bin): $run/results"
exit $status
