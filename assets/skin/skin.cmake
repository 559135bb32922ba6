# The skin the program ships, made at build time from assets/skin/make_skin.py (pictures drawn
# with ImageMagick, voices spoken by espeak-ng, effects made by sox) and packed by skinpack
# (assets/tools/skinpack.cpp). skinpack runs on the building machine, so the windows build
# compiles it with the host's compiler.
#
#   dovi_skin(<target> [<folder>...]): the target that makes ${CMAKE_BINARY_DIR}/skin and puts it
#   where this build's programs look for it: beside the executables of the top folder (Wine: links
#   to the UTF-8 names; tests/ gets the pictures only, testbed/ the stand-in hall's portraits), or
#   for the native build under GBK file
#   names in tests/ and in the folders given.
#   DOVI_SKIN_DIR is the made skin and DOVI_SKIN_RC the resource script of the 17 waves.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(DOVI_SKIN_DIR ${CMAKE_BINARY_DIR}/skin CACHE INTERNAL "the made skin")
set(DOVI_SKIN_RC ${CMAKE_BINARY_DIR}/skin/dovi_sounds.rc CACHE INTERNAL "the waves' resource script")

function(dovi_skin target)
  set(tool_sources ${DOVI_ROOT}/assets/tools/skinpack.cpp ${DOVI_ROOT}/assets/tools/pps_writer.h)
  if(DOVI_WINDOWS)
    find_program(DOVI_HOST_CXX NAMES c++ g++ REQUIRED)
    set(packer ${CMAKE_BINARY_DIR}/hosttools/skinpack)
    add_custom_command(
      OUTPUT ${packer}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/hosttools
      COMMAND ${DOVI_HOST_CXX} -std=c++17 -O2 -I${DOVI_ROOT} ${DOVI_ROOT}/assets/tools/skinpack.cpp
              -lz -o ${packer}
      DEPENDS ${tool_sources}
      COMMENT "skinpack for this machine")
    # The Windows tests find the pictures beside them; the sounds they play are the top folder's
    # (a sound folder beside them would meet the framework's test of the sound folders).
    set(places --link ${CMAKE_BINARY_DIR} --link-skins ${CMAKE_BINARY_DIR}/tests
               --link-hall ${CMAKE_BINARY_DIR}/testbed)
  else()
    if(NOT TARGET skinpack)
      dovi_program(skinpack SOURCES ${DOVI_ROOT}/assets/tools/skinpack.cpp LINKS ZLIB::ZLIB)
    endif()
    set(packer $<TARGET_FILE:skinpack>)
    set(places --gbk-mirror ${CMAKE_BINARY_DIR}/tests)
    foreach(folder IN LISTS ARGN)
      list(APPEND places --gbk-mirror ${folder})
    endforeach()
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/skin/.made)
  add_custom_command(
    OUTPUT ${stamp} ${DOVI_SKIN_RC}
    COMMAND Python3::Interpreter ${DOVI_ROOT}/assets/skin/make_skin.py --out ${DOVI_SKIN_DIR}
            --packer ${packer} ${places} --rc ${DOVI_SKIN_RC} --stamp ${stamp} --jobs 4
    DEPENDS ${DOVI_ROOT}/assets/skin/make_skin.py ${tool_sources} ${packer}
    COMMENT "the skin: pictures, cursors, voices and effects")
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()
