#!/usr/bin/env bash
# Installs what is missing, builds every plug-in format, installs the modules into the
# user's plug-in folders, renders the built-in rhythm to a WAV as a smoke run and takes a
# snapshot of the editor.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

qx41_install_packages
qx41_build
qx41_install_plugins

render="$QX41_ROOT/build/QX-41-default-rhythm.wav"
"$QX41_BUILD/tools/host/qx41-host" render --plugin "$HOME/.vst3/QX-41.vst3" --format VST3 \
    --rate 48000 --block 512 --bpm 120 --play --seconds 8 --bits 32 --out "$render"
echo "Rendered the default rhythm: $render"

# The product's window at 1x, opened in the headless host on a private X server.
snapshot="$QX41_ROOT/build/QX-41-editor.png"
xvfb-run -a -s "-screen 0 1280x1024x24" "$QX41_BUILD/tools/host/qx41-host" snapshot \
    --plugin "$HOME/.vst3/QX-41.vst3" --format VST3 --scale 1 --out "$snapshot" 2>/dev/null
echo "Wrote a snapshot of the editor: $snapshot"
