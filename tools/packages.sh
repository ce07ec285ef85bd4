# Sourced by ./run, ./test and tools/screenshot: installs the Debian packages and generates the
# locales that are missing.

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Usage: ensure_packages pkg...
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The packages every build needs. The windows' fonts: fonts-wine (MS Sans Serif, Tahoma),
# fonts-liberation (for Arial), fonts-dejavu-core (for Verdana); qt6-translations-l10n gives Qt's
# own texts in Russian; libfontconfig-dev, because the windows hand their font stand-ins to
# fontconfig.
BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libfontconfig-dev libshp-dev libgtest-dev libgmock-dev
                libbenchmark-dev fonts-dejavu-core fonts-liberation fonts-wine qt6-translations-l10n)

# The locales whose regional formats the tests read (tests/core/formats_test.cpp).
TEST_LOCALES=(ru_RU.UTF-8 en_US.UTF-8 de_DE.UTF-8 sv_SE.UTF-8 ja_JP.UTF-8)

# Usage: ensure_locales xx_XX.UTF-8...
ensure_locales() {
    local installed missing=() name
    installed=$(locale -a 2>/dev/null)
    for name in "$@"; do
        # locale -a spells UTF-8 as utf8.
        grep -qix "${name%%.*}\.utf-\?8" <<<"$installed" || missing+=("$name")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    ensure_packages locales
    for name in "${missing[@]}"; do
        echo "Generating the locale $name"
        as_root localedef -i "${name%%.*}" -f UTF-8 "$name"
    done
}
