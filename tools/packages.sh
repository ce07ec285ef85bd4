# Sourced by ./run and ./test: installs the Debian packages that are missing.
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
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The packages every build needs. The windows' fonts: fonts-wine (MS Sans Serif, Tahoma),
# fonts-liberation (for Arial), fonts-dejavu-core (for Verdana); qt6-translations-l10n gives Qt's
# own texts in Russian; libfontconfig-dev, because the windows hand their font stand-ins to
# fontconfig.
BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libfontconfig-dev libshp-dev libgtest-dev libgmock-dev
                libbenchmark-dev fonts-dejavu-core fonts-liberation fonts-wine qt6-translations-l10n)

# A Russian locale, so that the tests of locale-dependent reading really run.
ensure_russian_locale() {
    if locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
        return 0
    fi
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    ensure_packages locales
    "${sudo[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
}
