#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libsqlite3-dev sqlite3
  clang libclang-rt-14-dev llvm clang-format clang-tidy
  postgresql valgrind binutils
  libncurses-dev tmux
  python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pandas
  python3-pytest python3-setuptools python3-wheel python3-pip
  libxlsxwriter-dev python3-openpyxl
  man-db python3-venv lintian dpkg-dev
  python3-dask python3-distributed mariadb-server libreoffice-calc-nogui
  r-base-dev r-cran-cpp11 r-cran-tibble r-cran-hms r-cran-jsonlite r-cran-testthat
  r-cran-vroom r-cran-roxygen2
  libmariadb-dev libcpp-httplib-dev chromium chromium-driver python3-selenium
  libsqliteodbc unixodbc unixodbc-dev python3-pyodbc
)

missing=()
for p in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  [[ "$status" == *"install ok installed"* ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
