# Shared by scripts/play, scripts/test, scripts/bench and scripts/fuzz: installs the Debian
# packages the project needs when they are missing. Sourced, not run.

BRAKMOOR_PACKAGES=(
  build-essential cmake pkg-config
  libfltk1.3-dev libglfw3-dev libpng-dev zlib1g-dev libgl-dev libx11-dev libxtst-dev libxrandr-dev
  libgl1-mesa-dri
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  fonts-dejavu-core xvfb xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils xdotool x11-utils imagemagick
)

brakmoor_install_packages() {
  local missing=()
  local p
  for p in "${BRAKMOOR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

brakmoor_jobs() { nproc 2>/dev/null || echo 2; }
