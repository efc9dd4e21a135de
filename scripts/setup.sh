# Shared by the scripts that build (scripts/package too): installs the Debian packages the
# project needs when they are missing. Sourced, not run. The list is proved by
# scripts/fresh-check, which runs scripts/test, scripts/play and scripts/package in a minimal
# Debian root that has nothing else.

BRAKMOOR_PACKAGES=(
  # building the game
  build-essential cmake pkg-config
  libfltk1.3-dev libglfw3-dev libpng-dev zlib1g-dev libgl-dev libx11-dev libxtst-dev libxrandr-dev
  # sound (OpenAL Soft; its wave driver lets the tests hear the game)
  libopenal-dev
  # FLTK's CMake files name the fluid program; without it configuring stops
  fluid
  # software OpenGL, and the dialog's font
  libgl1-mesa-dri fonts-dejavu-core
  # tests, benchmarks and fuzzing
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils xdotool x11-utils imagemagick
  # scripts/soak reports time and peak memory with GNU time
  time
)

# What scripts/package needs besides: the file utility for CPack's dependency search, and the
# checkers packagers use.
BRAKMOOR_PACKAGING_TOOLS=(file lintian appstream desktop-file-utils)

# Installs BRAKMOOR_PACKAGES and the packages given as arguments, those that are missing.
brakmoor_install_packages() {
  local missing=()
  local p
  for p in "${BRAKMOOR_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

brakmoor_jobs() { nproc 2>/dev/null || echo 2; }
