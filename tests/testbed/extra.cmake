# The scripted game's tests link its library (native build).
if(TARGET testbed_gamescript)
  target_link_libraries(testbed_gamescript PRIVATE dovi_testbed_gamescript)
endif()
