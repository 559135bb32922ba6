# The scripted game's tests link its library (native build) and read the cases the e2e tests play.
foreach(t testbed_gamescript testbed_gamereplay)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE dovi_testbed_gamescript)
    target_compile_definitions(${t} PRIVATE DOVI_GAME_CASES="${DOVI_ROOT}/testbed/gamescript/cases")
  endif()
endforeach()
# The wire test runs the stand-in server's referee mode.
if(TARGET testbed_referee_wire AND TARGET dovi_standin_server)
  set_tests_properties(testbed_referee_wire PROPERTIES ENVIRONMENT "DOVI_STANDIN_SERVER=$<TARGET_FILE:dovi_standin_server>")
  add_dependencies(testbed_referee_wire dovi_standin_server)
endif()
# The sound checker's counting.
if(TARGET testbed_soundcheck)
  target_link_libraries(testbed_soundcheck PRIVATE dovi_testbed_soundcheck)
endif()
