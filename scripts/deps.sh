# Installs the Debian/Ubuntu packages named as arguments that are missing (sourced by the scripts).
install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Everything the build and the tests use.
SETUP_PACKAGES=(cmake ninja-build g++ make git python3 googletest
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine xvfb xauth xdotool imagemagick
  clang libclang-rt-14-dev nlohmann-json3-dev libssl-dev nsis openssl osslsigncode)
