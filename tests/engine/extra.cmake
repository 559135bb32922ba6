# The sound tests under Wine play sine waves made at build time (two of them also as SOUND
# resources of the player's test program) and read what was played back from the capture files of
# the run's ALSA device (cmake/alsa-capture.conf), kept in a folder of each test's own. The audio
# library's test loads bass.dll from its folder, as dovi.exe does.
if(DOVI_WINDOWS AND TARGET engine_sound_sound_gui)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(dovi_test_waves ${CMAKE_BINARY_DIR}/testwaves)
  set(dovi_test_wave_files)
  foreach(wave tone440 tone1000 tone660 tone880s8 tone1500s48 cut)
    list(APPEND dovi_test_wave_files ${dovi_test_waves}/${wave}.wav)
  endforeach()
  add_custom_command(
    OUTPUT ${dovi_test_wave_files} ${dovi_test_waves}/test_sounds.rc
    COMMAND Python3::Interpreter ${DOVI_ROOT}/res/tools/make_test_waves.py ${dovi_test_waves}
    DEPENDS ${DOVI_ROOT}/res/tools/make_test_waves.py
    COMMENT "test waves")
  add_custom_target(dovi_test_waves DEPENDS ${dovi_test_wave_files} ${dovi_test_waves}/test_sounds.rc)
  target_sources(engine_sound_sound_gui PRIVATE ${dovi_test_waves}/test_sounds.rc)
  foreach(test engine_sound_sound_gui engine_sound_bass_library)
    if(TARGET ${test})
      add_dependencies(${test} dovi_test_waves)
      if(TARGET bass)
        add_dependencies(${test} bass)
      endif()
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                   "DOVI_SOUND_CAPTURE=${CMAKE_BINARY_DIR}/sound-capture/${test}/cap.wav")
    endif()
  endforeach()
endif()

# The picture decoders' tests read the picture fuzz target's corpus (its seeds must decode and the
# inputs kept there as refusals must be refused) and the pictures beside them (files as other
# readers show them).
if(TARGET engine_resource_picture_decoders)
  target_compile_definitions(engine_resource_picture_decoders PRIVATE
                             DOVI_PICTURE_CORPUS="${DOVI_ROOT}/fuzz/corpus/picture"
                             DOVI_PICTURE_FIXTURES="${DOVI_ROOT}/tests/engine/resource/pictures")
endif()
