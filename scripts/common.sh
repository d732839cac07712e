# Shared by build.sh and test.sh: installs what is missing, configures and builds.

QX41_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QX41_BUILD="$QX41_ROOT/build/release"
QX41_JOBS="$(nproc)"

QX41_PACKAGES=(
    cmake ninja-build g++ pkg-config
    juce-modules-source fst-dev dpf-source
    libgtest-dev libfreetype-dev libfontconfig1-dev libasound2-dev libcurl4-openssl-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libxrender-dev libgl-dev libgl1-mesa-dri libglx-mesa0 libgtk-3-dev libwebkit2gtk-4.0-dev
    fonts-open-sans xvfb xauth clang libclang-rt-14-dev
)

qx41_install_packages() {
    local missing=()
    for package in "${QX41_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done

    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

qx41_build() {
    cmake -S "$QX41_ROOT" -B "$QX41_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$QX41_BUILD" --parallel "$QX41_JOBS"
}

qx41_install_plugins() {
    local artefacts="$QX41_BUILD/QX41_artefacts/Release"
    mkdir -p "$HOME/.vst3" "$HOME/.vst" "$HOME/.clap"
    rm -rf "$HOME/.vst3/QX-41.vst3"
    cp -R "$artefacts/VST3/QX-41.vst3" "$HOME/.vst3/"
    cp "$artefacts/VST/libQX-41.so" "$HOME/.vst/QX-41.so"
    cp "$artefacts/CLAP/QX-41.clap" "$HOME/.clap/QX-41.clap"
    echo "Installed $HOME/.vst3/QX-41.vst3"
    echo "Installed $HOME/.vst/QX-41.so"
    echo "Installed $HOME/.clap/QX-41.clap"
}
