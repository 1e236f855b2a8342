# The eight game subsystems call one another freely, so they form one library.
krux_library(game DIRS objects render script player creatures props audio frontend
             DEPS engine OpenAL::OpenAL PkgConfig::FFMPEG)

krux_collect_sources(krux_entry_srcs port/entry)
add_executable(krux ${krux_entry_srcs})
target_link_libraries(krux PRIVATE game)
krux_link_runtime(krux)
# The executable exports these by name for modules that import them.
set(KRUX_EXPORTS RtlInitializeCriticalSection RtlEnterCriticalSection RtlLeaveCriticalSection
    _aligned_malloc _aligned_free _aligned_realloc)
foreach(sym IN LISTS KRUX_EXPORTS)
  target_link_options(krux PRIVATE "LINKER:--export-dynamic-symbol=${sym}")
endforeach()
