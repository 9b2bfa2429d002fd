#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Yarel (run as root;
# uses sudo when not root). Packages already present are left alone.
set -euo pipefail

packages=(
  g++ gcc clang cmake ninja-build make   # compilers and build tools
  libclang-rt-dev                        # libFuzzer and the sanitizer runtimes for clang (fuzz targets)
  libgtest-dev googletest                # test framework
  libbenchmark-dev                       # benchmark programs
  qt6-base-dev                           # the desktop program (Qt 6 Widgets)
  qt6-translations-l10n                  # Qt's own dialogs in Japanese, like the windows
  fonts-ipafont-gothic fonts-dejavu-core # its Japanese window face and monospace progress face
  qt6-tools-dev                          # the optional form-designer plugin of its widgets
  xvfb xauth                             # running the desktop program without a display
  dpkg-dev                               # the Debian package's dependencies (dpkg-shlibdeps)
  desktop-file-utils shared-mime-info    # checking the menu entry and the unit file type
  groff-base                             # checking the manual pages
  g++-mingw-w64-x86-64-posix             # cross-building the command-line programs for Windows
  wine wine64                            # running them in the tests (no display needed)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
