#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Runs apt-get only when something is missing; a user who is not root gets
# the exact install line to run instead.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
answer_help "$@"

packages=(
  # toolchain, and the formatter the test command checks the sources with
  g++ make cmake pkg-config clang-format
  # test and benchmark libraries
  libgtest-dev libgmock-dev libbenchmark-dev
  # OpenGL, GLU, GLUT, GLEW and Mesa's software renderer
  libgl1-mesa-dev libgl1-mesa-dri libglu1-mesa-dev freeglut3-dev libglew-dev
  # JPEG files
  libjpeg62-turbo-dev
  # virtual X server and driving windows in tests and headless runs
  xvfb xauth xdotool x11-apps imagemagick
  # sanitizers and fuzzers; Xlib headers for the tests that drive windows
  clang libclang-rt-14-dev libx11-dev
  libomp-dev  # OpenMP for clang builds (g++ brings its own)
  valgrind  # memory checks inside GLU, for the logo upload test
  python3-matplotlib  # the stability map's picture (scripts/stability-map.sh)
  parallel  # GNU parallel, which runs the stability map's cells (scripts/stability-map.sh)
  rsync  # copies lintor-bench to the stability map's other hosts
  glslang-tools  # glslangValidator, a second GLSL compiler over every translated program
  ffmpeg  # scripts/frames-to-video.sh
  fonts-dejavu-core  # the labels of the grades' contact sheet (scripts/contact-sheet.sh)
  help2man man-db  # the manual pages, made from each program's --help, and man to read them
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:"
  echo "apt-get install -y ${missing[*]}"
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
