# The scene's window test hears the seats' voices in the capture files of the run's ALSA device
# (cmake/alsa-capture.conf), kept in a folder of the test's own; it loads the skin the build made.
if(DOVI_WINDOWS AND TARGET game_scene_gui)
  set_property(TEST game_scene_gui APPEND PROPERTY ENVIRONMENT
               "DOVI_SOUND_CAPTURE=${CMAKE_BINARY_DIR}/sound-capture/game_scene_gui/cap.wav")
  add_dependencies(game_scene_gui dovi_skin)
endif()
if(TARGET dovi_skin)
  foreach(test IN ITEMS game_scene_scene_startup game_scene_scene_cards game_scene_scene_chichoice
                        game_scene_scene_plate game_scene_scene_pixels
                        game_scene_scene_tableseats)
    if(TARGET ${test})
      add_dependencies(${test} dovi_skin)
    endif()
  endforeach()
endif()
# The round's tests replay the scripted cases of the stand-in server against the scene.
foreach(test IN ITEMS game_scene_round_play game_scene_round_rules)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE dovi_testbed_gamescript)
    target_compile_definitions(${test} PRIVATE DOVI_GAME_CASES="${DOVI_ROOT}/testbed/gamescript/cases")
    if(TARGET dovi_skin)
      add_dependencies(${test} dovi_skin)
    endif()
  endif()
endforeach()
# The scene against the stand-in server's referee and its robots, in process.
if(TARGET game_scene_referee_round)
  target_sources(game_scene_referee_round PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene/scene_referee.cpp)
  target_link_libraries(game_scene_referee_round PRIVATE dovi_testbed)
  if(TARGET dovi_skin)
    add_dependencies(game_scene_referee_round dovi_skin)
  endif()
endif()
# The panes' window test needs the program's dialogs and menus.
if(DOVI_WINDOWS AND TARGET game_gamepanes_gui)
  target_sources(game_gamepanes_gui PRIVATE ${DOVI_ROOT}/res/dovi.rc)
endif()
