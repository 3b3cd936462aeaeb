#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
# Extra arguments go to the game, e.g. `tools/play.sh --frames 600`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

tools/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target openmoto

args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case " ${args[*]-} " in
    *" --headless "*) ;;
    *)
      echo "play: no display found (DISPLAY is not set); starting the game headless." >&2
      args=(--headless "${args[@]}")
      ;;
  esac
fi
exec build/release/app/openmoto "${args[@]}"
