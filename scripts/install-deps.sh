#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tallowmere needs. Quiet and quick when
# everything is already there; uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
    libssl-dev libcurl4-openssl-dev libboost-regex-dev libpugixml-dev libcpp-httplib-dev
    nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev time libvips-dev imagemagick
    qt6-base-dev qt6-webengine-dev qt6-charts-dev libxlsxwriter-dev libsqlite3-dev python3-openpyxl
    fonts-wqy-microhei qt6-translations-l10n xvfb xauth trayer xdotool procps
    dpkg-dev lintian desktop-file-utils appstream g++-mingw-w64-x86-64-posix ccache
    libz-mingw-w64-dev wine64 googletest tcl
)

# One query for all of them; a package dpkg does not know is missing too. No version is pinned:
# whatever the release's archive holds is what we build against.
installed=$(dpkg-query -W -f='${Status} ${Package}\n' "${packages[@]}" 2>/dev/null |
    sed -n 's/^install ok installed //p' || true)
missing=()
for package in "${packages[@]}"; do
    grep -qxF -- "$package" <<<"$installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
