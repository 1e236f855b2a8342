# The game's folders form one library (docs/architecture.md; their order is tools/layer-check's).
krux_library(game DIRS play input anim objects world level camera automap render script player creatures props
                       audio movies frontend save story game
             DEPS engine OpenAL::OpenAL PkgConfig::FFMPEG)

krux_collect_sources(krux_entry_srcs app)
add_executable(krux ${krux_entry_srcs})
target_link_libraries(krux PRIVATE game)
krux_link_runtime(krux)
# The executable exports these by name for modules that import them.
set(KRUX_EXPORTS RtlInitializeCriticalSection RtlEnterCriticalSection RtlLeaveCriticalSection
    _aligned_malloc _aligned_free _aligned_realloc)
foreach(sym IN LISTS KRUX_EXPORTS)
  target_link_options(krux PRIVATE "LINKER:--export-dynamic-symbol=${sym}")
endforeach()
