# What the scripts share. Sourced, never run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=${KARVETH_JOBS:-4}   # the build machine is shared: build with at most this many jobs

# The guest that a checkout uses unless told otherwise: named after it, so that checkouts do not share one.
defaultguest() { echo "${root##*/}-$(echo "$root" | sha256sum | cut -c1-6)"; }

say() { printf '%s: %s\n' "${0##*/}" "$*" >&2; }
fail() { say "$*"; exit 1; }

# Runs a command as root, through sudo when we are not root.
asroot() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Lists the packages of a list file (one a line, '#' comments) that are not installed.
missingpackages() {
  local package
  for package in $(sed 's/#.*//' "$1"); do
    dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed || echo "$package"
  done
}

# Installs what scripts/packages lists and this machine lacks.
ensurepackages() {
  local missing
  missing=$(missingpackages "$root/scripts/packages" | tr '\n' ' ')
  [ -z "$missing" ] && return
  say "installing the Debian packages that are missing: $missing"
  asroot apt-get update -qq
  asroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null ||
    fail "could not install $missing"
}
