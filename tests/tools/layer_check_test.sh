#!/usr/bin/env bash
# The layer check on scratch trees: each planted violation is refused with its file and line,
# a stale entry of its lists is refused, and a clean tree passes; the order search finds the
# order with the fewest upward include lines.
set -uo pipefail
check="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# tree <name>: a fresh tree holding a clean base (public device header, engine and game files
# that include downward only, a test file free to include anything).
tree() {
  local t="$scratch/$1"
  mkdir -p "$t"/{include/common/kot,port,gfx,engine,objects,render,camera,props,tests}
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
  # The real tree's accepted loops and upward pairs do not apply here: start from empty lists,
  # and from an order of the scratch folders alone.
  sed -e "/^\(KNOWN_LOOPS\|UPWARD\)_TABLE='\$/,/^'\$/{/_TABLE='\$/!{/^'\$/!d}}" \
      -e 's/^GAME_FOLDERS=.*/GAME_FOLDERS="objects render camera props"/' "$check" > "$t/layer-check"
  echo "$t"
}

# list <tree> <table> <entry>: adds an entry to KNOWN_LOOPS_TABLE or UPWARD_TABLE of the tree.
list() {
  sed -i "s/^$2='\$/&\n$3/" "$1/layer-check"
}

# expect [--order] <tree> <status> <pattern>...: runs the check (or its order search); its
# status must match and its output must hold every pattern.
expect() {
  local mode=() out status missing="" p
  if [ "$1" = --order ]; then mode=(--order); shift; fi
  out=$(bash "$1/layer-check" "${mode[@]}" "$1" 2>&1); status=$?
  for p in "${@:3}"; do
    grep -qE -- "$p" <<<"$out" || missing="$missing /$p/"
  done
  if [ "$status" -ne "$2" ] || [ -n "$missing" ]; then
    echo "FAIL $(basename "$1"): status $status (want $2), output lacks$missing:"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $(basename "$1")"
  fi
}

t=$(tree clean)
expect "$t" 0 'game folder includes' '^both-way pairs: 0$' \
  '^upward includes: 0 lines in 0 one-way pairs \(and 0 lines in the both-way pairs\)$'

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
list "$t" KNOWN_LOOPS_TABLE 'objects:props  # dissolved already'
expect "$t" 1 'objects and props no longer include each other both ways'

t=$(tree known_loop_accepted)
printf '#include "props/door.h"\n' > "$t/objects/factory.cpp"
list "$t" KNOWN_LOOPS_TABLE 'objects:props  # the factory lists the doors'
expect "$t" 0 'known loop objects <-> props' '^both-way pairs: 1$'

t=$(tree known_loop_unknown_folder)
list "$t" KNOWN_LOOPS_TABLE 'objects:nowhere  # misspelt'
expect "$t" 1 '"objects:nowhere" in KNOWN_LOOPS of tools/layer-check is not a pair of two game folders'

# A lower folder including a higher one (render comes before camera) without a loop.
t=$(tree new_upward_include)
printf '#include "objects/pool.h"\n#include "camera/view.h"\n' > "$t/render/cull.cpp"
expect "$t" 1 '^render/cull\.cpp:2: render includes camera/view\.h, a higher game folder' \
  '^upward includes: 1 line in 1 one-way pair \(and 0 lines in the both-way pairs\)$'

t=$(tree listed_upward_accepted)
printf '#include "objects/pool.h"\n#include "camera/view.h"\n' > "$t/render/cull.cpp"
list "$t" UPWARD_TABLE 'render:camera  # culling reads the view'
expect "$t" 0 'known upward render -> camera \(1 line\)' \
  '^upward includes: 1 line in 1 one-way pair \(and 0 lines in the both-way pairs\)$'

t=$(tree stale_upward_pair)
list "$t" UPWARD_TABLE 'render:camera  # culling reads the view'
expect "$t" 1 'render no longer includes camera: remove "render:camera" from UPWARD_TABLE'

# The higher folder includes the lower one too: the listed upward pair became a loop.
t=$(tree upward_pair_turned_loop)
printf '#include "objects/pool.h"\n#include "camera/view.h"\n' > "$t/render/cull.cpp"
printf '#include "render/frame.h"\n' > "$t/camera/view.cpp"
list "$t" UPWARD_TABLE 'render:camera  # culling reads the view'
expect "$t" 1 'render and camera include each other \(render/cull\.cpp:2 includes camera; camera/view\.cpp:1 includes render\): a new loop' \
  'render and camera include each other both ways, which the loop list covers: remove "render:camera" from UPWARD_TABLE'

# An upward include between the folders of a listed loop is covered by the loop entry.
t=$(tree upward_inside_known_loop)
printf '#include "objects/pool.h"\n#include "camera/view.h"\n' > "$t/render/cull.cpp"
printf '#include "render/frame.h"\n' > "$t/camera/view.cpp"
list "$t" KNOWN_LOOPS_TABLE 'camera:render  # the view reads the frame, culling reads the view'
expect "$t" 0 'known loop render <-> camera' '^both-way pairs: 1$' \
  '^upward includes: 0 lines in 0 one-way pairs \(and 1 line in the both-way pairs\)$'

t=$(tree downward_pair_listed)
list "$t" UPWARD_TABLE 'props:objects  # doors are objects'
expect "$t" 1 '"props:objects" in UPWARD_TABLE runs downward \(props comes after objects in GAME_FOLDERS\)'

t=$(tree upward_entry_malformed)
list "$t" UPWARD_TABLE 'render-camera  # culling reads the view'
expect "$t" 1 '"render-camera" in UPWARD_TABLE of tools/layer-check is not a pair of two game folders'

# render includes camera three times and camera includes render once: the best order puts
# camera below render, keeping one upward line against three; objects stays below render, and
# props above both.
t=$(tree order_search)
printf '#include "camera/view.h"\n#include "camera/focus.h"\n#include "camera/shake.h"\n' > "$t/render/cull.cpp"
printf '#include "render/frame.h"\n' > "$t/camera/view.cpp"
expect --order "$t" 0 \
  '^declared order: objects render camera props$' \
  '^  upward include lines: 3 \(0 in one-way pairs, 3 in both-way pairs\)$' \
  '^best order: .*camera .*render ' '^best order: .*objects .*render ' \
  '^best order: .*render props$' \
  '^  upward include lines: 1 \(0 in one-way pairs, 1 in both-way pairs\)$'

exit $((failures > 0))
