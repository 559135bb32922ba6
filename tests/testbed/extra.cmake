# The scripted game's tests link its library (native build) and read the cases the e2e tests play.
if(TARGET testbed_gamescript)
  target_link_libraries(testbed_gamescript PRIVATE dovi_testbed_gamescript)
  target_compile_definitions(testbed_gamescript PRIVATE DOVI_GAME_CASES="${DOVI_ROOT}/testbed/gamescript/cases")
endif()
