#!/usr/bin/env bash
# Installs what is missing, builds every plug-in format, installs the modules into the
# user's plug-in folders and renders the built-in rhythm to a WAV as a smoke run.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

qx41_install_packages
qx41_build
qx41_install_plugins

render="$QX41_ROOT/build/QX-41-default-rhythm.wav"
"$QX41_BUILD/tools/host/qx41-host" render --plugin "$HOME/.vst3/QX-41.vst3" --format VST3 \
    --rate 48000 --block 512 --bpm 120 --play --seconds 8 --bits 32 --out "$render"
echo "Rendered the default rhythm: $render"
