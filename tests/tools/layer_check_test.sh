#!/usr/bin/env bash
# The layer check on scratch trees: each planted violation is refused with its file and line,
# and a clean tree passes.
set -uo pipefail
check="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# tree <name>: a fresh tree holding a clean base (public device header, engine and game files
# that include downward only, a test file free to include anything).
tree() {
  local t="$scratch/$1"
  mkdir -p "$t"/{include/common/kot,port,gfx,engine,objects,render,props,tests}
  echo '#pragma once' > "$t/include/common/kot/base.h"
  printf '#include "kot/base.h"\n' > "$t/port/file.cpp"
  printf '#pragma once\n#include "port/file.h"\n' > "$t/gfx/device.h"
  printf '#pragma once\n' > "$t/gfx/executor.h"
  printf '#include "gfx/device.h"\n#include "gfx/executor.h"\n' > "$t/gfx/device.cpp"
  printf '#include "gfx/device.h"\n#include <vector>\n' > "$t/engine/lumps.cpp"
  printf '#include "engine/lumps.h"\n' > "$t/objects/pool.cpp"
  printf '#include "objects/pool.h"\n#include "gfx/device.h"\n' > "$t/render/frame.cpp"
  printf '#include "objects/pool.h"\n#include "render/frame.h"\n' > "$t/props/door.cpp"
  printf '#include "gfx/executor.h"\n#include "props/door.h"\n' > "$t/tests/free_test.cpp"
  # The real tree's accepted loops do not apply here: start from an empty list.
  sed -e "/^KNOWN_LOOPS_TABLE='\$/,/^'\$/{/^KNOWN_LOOPS_TABLE='\$/!{/^'\$/!d}}" "$check" > "$t/layer-check"
  echo "$t"
}

# expect <tree> <status> <pattern>: runs the check; its status and output must match.
expect() {
  local out status
  out=$(bash "$1/layer-check" "$1" 2>&1); status=$?
  if [ "$status" -ne "$2" ] || ! grep -qE -- "$3" <<<"$out"; then
    echo "FAIL $(basename "$1"): status $status (want $2), output lacks /$3/:"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $(basename "$1")"
  fi
}

t=$(tree clean)
expect "$t" 0 'game folder includes'

t=$(tree gfx_includes_engine)
printf '#include "gfx/device.h"\n\n#include "engine/lumps.h"\n' > "$t/gfx/draw.cpp"
expect "$t" 1 '^gfx/draw\.cpp:3: gfx includes engine/lumps\.h, a higher library'

t=$(tree render_includes_private_gfx)
printf '#include "objects/pool.h"\n#include "gfx/executor.h"\n' > "$t/render/frame.cpp"
expect "$t" 1 '^render/frame\.cpp:2: gfx/executor\.h is private to gfx/'

t=$(tree shared_header_includes_port)
printf '#pragma once\n#include "port/mem/heap.h"\n' > "$t/include/common/kot/base.h"
expect "$t" 1 '^include/common/kot/base\.h:2: include includes port/mem/heap\.h'

t=$(tree new_loop)
printf '#include "props/door.h"\n' > "$t/objects/factory.cpp"
expect "$t" 1 'objects and props include each other \(objects/factory\.cpp:1 includes props; props/door\.cpp:1 includes objects\): a new loop'

t=$(tree stale_known_loop)
sed -i "s/^KNOWN_LOOPS_TABLE='$/&\nobjects:props  # dissolved already/" "$t/layer-check"
expect "$t" 1 'objects and props no longer include each other both ways'

t=$(tree known_loop_accepted)
printf '#include "props/door.h"\n' > "$t/objects/factory.cpp"
sed -i "s/^KNOWN_LOOPS_TABLE='$/&\nobjects:props  # kept for now/" "$t/layer-check"
expect "$t" 0 'known loop objects <-> props'

exit $((failures > 0))
