#!/usr/bin/env bash
# Renders the fixed-size PNG icons from quorvel.svg and records which drawing they came from.
# Run it after every change to the drawing (needs rsvg-convert, Debian package librsvg2-bin);
# the packaging test fails while the recorded hash does not match the drawing.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48; do
    rsvg-convert --width "$size" --height "$size" --output "quorvel-$size.png" quorvel.svg
done
sha256sum quorvel.svg > quorvel.svg.sha256
