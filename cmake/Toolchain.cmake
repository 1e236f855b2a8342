# Compiler launcher, linker and sanitizer settings shared by every target.
if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(KRUX_CCACHE ccache)
  if(KRUX_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${KRUX_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KRUX_CCACHE})
  endif()
endif()

find_program(KRUX_MOLD mold)
if(KRUX_MOLD)
  add_link_options(-fuse-ld=mold)
  set(KRUX_LINKER_IS_MOLD ON)
endif()

add_link_options(LINKER:--as-needed)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Game logic must replay the same from the same seed: no fused multiply-adds.
add_compile_options(-ffp-contract=off)

if(KRUX_SANITIZE)
  add_compile_options(-O1 -g1 -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(KRUX_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
