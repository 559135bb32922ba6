# The sound test under Wine plays sine waves made at build time (two of them also as SOUND
# resources of its own program) and reads what was played back from the capture files of the
# run's ALSA device (cmake/alsa-capture.conf), kept in a folder of the test's own.
if(DOVI_WINDOWS AND TARGET engine_sound_sound_gui)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(dovi_test_waves ${CMAKE_BINARY_DIR}/testwaves)
  add_custom_command(
    OUTPUT ${dovi_test_waves}/tone440.wav ${dovi_test_waves}/tone1000.wav
           ${dovi_test_waves}/test_sounds.rc
    COMMAND Python3::Interpreter ${DOVI_ROOT}/res/tools/make_test_waves.py ${dovi_test_waves}
    DEPENDS ${DOVI_ROOT}/res/tools/make_test_waves.py
    COMMENT "test waves")
  target_sources(engine_sound_sound_gui PRIVATE ${dovi_test_waves}/test_sounds.rc)
  set_property(TEST engine_sound_sound_gui APPEND PROPERTY ENVIRONMENT
               "DOVI_SOUND_CAPTURE=${CMAKE_BINARY_DIR}/sound-capture/engine_sound_sound_gui/cap.wav")
endif()

# The picture decoders' tests read the picture fuzz target's corpus (its seeds must decode and the
# inputs kept there as refusals must be refused) and the pictures beside them (files as other
# readers show them).
if(TARGET engine_resource_picture_decoders)
  target_compile_definitions(engine_resource_picture_decoders PRIVATE
                             DOVI_PICTURE_CORPUS="${DOVI_ROOT}/fuzz/corpus/picture"
                             DOVI_PICTURE_FIXTURES="${DOVI_ROOT}/tests/engine/resource/pictures")
endif()
