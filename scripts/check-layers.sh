#!/usr/bin/env bash
# Fails when a file includes from a layer above its own. Layers, lowest first:
#   platform → model, dsp → engine, analysis → training → core → editor
# (model and dsp sit side by side, as do engine and analysis; tools, tests and benches
# stand outside the layers and may include anything).
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders its files may include from (besides itself)
declare -A allowed=(
  [platform]=""
  [model]="platform"
  [dsp]="platform"
  [engine]="platform model dsp"
  [analysis]="platform model dsp"
  [training]="platform model dsp engine analysis"
  [core]="platform model dsp engine analysis training"
  [editor]="platform model dsp engine analysis training core resources"
  [resources]=""
)
layers="platform model dsp engine analysis training core editor resources"

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    target="${line#*#include \"}"
    target="${target%%/*}"
    case " $layers " in *" $target "*) ;; *) continue ;; esac
    [ "$target" = "$folder" ] && continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "layering: $line  ($folder/ may not include $target/)"; status=1 ;;
    esac
  done < <(grep -rnH --include='*.h' --include='*.cpp' -E '^\s*#\s*include\s+"[a-z]+/' "$folder" || true)
done
[ $status -eq 0 ] && echo "layering: every include points down"
exit $status
