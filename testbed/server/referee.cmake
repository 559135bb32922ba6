# The referee's table and its robots, without the wire: the stand-in server's referee mode, the
# soak test (tests/testbed) and the benchmark (bench/testbed_*) build it as dovi_testbed.
file(GLOB dovi_referee_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/referee/*.cpp)
add_library(dovi_testbed STATIC ${dovi_referee_sources})
target_compile_options(dovi_testbed PRIVATE ${DOVI_WARNINGS})
target_include_directories(dovi_testbed PUBLIC ${DOVI_LEAF_INCLUDE})
target_link_libraries(dovi_testbed PUBLIC dovi_game dovi_framework dovi_rules dovi_zel)
