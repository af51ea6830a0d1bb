#!/usr/bin/env bash
# Installs the editor's display and marker typefaces from npm at the versions pinned in
# resources/fonts/package-lock.json; the build embeds them from resources/fonts/node_modules.
# Skips the network when the installed tree is newer than the lock file.
set -euo pipefail
cd "$(dirname "$0")/../resources/fonts"

installed=node_modules/.package-lock.json
if [ -f "$installed" ] && [ "$installed" -nt package-lock.json ]; then
  exit 0
fi
npm ci --ignore-scripts --no-audit --no-fund
