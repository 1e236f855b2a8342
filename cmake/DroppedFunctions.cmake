# The link probe: the krux program linked again with unused sections dropped; never run.
# tools/dropped-functions compares what our libraries define with what the probe keeps, and
# refuses a function only tests reach unless tools/dropped-functions.list gives the reason.
add_executable(krux-link-probe ${krux_entry_srcs})
target_link_libraries(krux-link-probe PRIVATE game)
krux_link_runtime(krux-link-probe)
target_link_options(krux-link-probe PRIVATE LINKER:--gc-sections)
foreach(sym IN LISTS KRUX_EXPORTS)
  target_link_options(krux-link-probe PRIVATE "LINKER:--export-dynamic-symbol=${sym}")
endforeach()

add_test(NAME dropped_functions
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/dropped-functions $<TARGET_FILE:krux-link-probe>
                 ${CMAKE_SOURCE_DIR}/tools/dropped-functions.list
                 $<TARGET_FILE:game> $<TARGET_FILE:engine> $<TARGET_FILE:gfx> $<TARGET_FILE:port>)
# The check itself: a planted function with no caller is refused, as is a stale list entry.
add_test(NAME dropped_functions_self_test
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/dropped_functions_test.sh
                 ${CMAKE_SOURCE_DIR}/tools/dropped-functions)
