# Shared by the scripts that build: the Debian packages the project needs, in groups, and the
# function that installs those missing. Sourced, not run. scripts/play brings only what
# building and playing need; scripts/test, bench, soak and fuzz bring the test tools too;
# scripts/package the packaging tools. scripts/fresh-check proves the lists in a minimal
# Debian root that has nothing else: scripts/play first, alone, then scripts/test.

# Building the game.
BRAKMOOR_BUILD_PACKAGES=(
  build-essential cmake pkg-config
  libfltk1.3-dev libglfw3-dev libpng-dev zlib1g-dev libgl-dev libx11-dev libxrandr-dev
  # the network match (ENet over UDP)
  libenet-dev
  # asking a home router for the port (NAT-PMP, UPnP-IGD)
  libnatpmp-dev libminiupnpc-dev
  # sound (OpenAL Soft)
  libopenal-dev
  # FLTK's CMake files name the fluid program; without it configuring stops
  fluid
)

# Playing it: software OpenGL where no other driver is installed, and the dialog's font.
BRAKMOOR_PLAY_PACKAGES=(libgl1-mesa-dri fonts-dejavu-core)

# Tests, benchmarks and fuzzing.
BRAKMOOR_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  # the X test harness presses keys through XTest and counts a window's frames through DAMAGE
  libxtst-dev libxdamage-dev
  xvfb xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils xdotool x11-utils imagemagick
  # setxkbmap: the key tests put a French layout on the virtual X server
  x11-xkb-utils
  # scripts/soak reports time and peak memory with GNU time
  time
  # network tests set up interfaces in namespaces of their own (ip, unshare)
  iproute2 util-linux
)

# What scripts/package needs besides building: the file utility for CPack's dependency
# search, and the checkers packagers use (the MIME database and xdg-mime for the replays'
# type).
BRAKMOOR_PACKAGING_TOOLS=(file lintian appstream desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl)

# Everything scripts/test and the other developer scripts need.
BRAKMOOR_PACKAGES=("${BRAKMOOR_BUILD_PACKAGES[@]}" "${BRAKMOOR_PLAY_PACKAGES[@]}" "${BRAKMOOR_TEST_PACKAGES[@]}")

# Installs the packages given as arguments (all of BRAKMOOR_PACKAGES when none are given),
# those that are missing.
brakmoor_install_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${BRAKMOOR_PACKAGES[@]}")
  local missing=()
  local p
  for p in "${wanted[@]}"; do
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
