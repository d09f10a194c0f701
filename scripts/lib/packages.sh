# Sourced by the scripts that build: makes sure the Debian packages they need are installed.
# The packages are the ones listed in .ci/packages.d/*.txt (one list for everything).

# Prints every package of the lists, one a line; with an extended regex, only the matching names.
listed_packages() { # [name filter]
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  cat "$root"/.ci/packages.d/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' |
    grep -E "${1:-.}" | sort -u
}

# Installs the packages that are missing when run as root; otherwise names the one command that
# installs them and fails, so that nothing is built and no stage is skipped without them.
require_packages() { # who, packages...
  local who=$1 package
  shift
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "$who needs Debian packages that are not installed; install them with:"
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
  echo "== installing ${missing[*]}"
  local log
  log=$(mktemp)
  export DEBIAN_FRONTEND=noninteractive
  { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } > "$log" 2>&1 ||
    { tail -50 "$log"; rm -f "$log"; echo "$who: installing ${missing[*]} failed"; exit 1; }
  rm -f "$log"
}
