# Helpers of the dovi build: compiler flags, the libraries each folder declares, programs and tests.

set(DOVI_ROOT ${CMAKE_SOURCE_DIR})

# -- compiler flags ------------------------------------------------------------------------------
set(DOVI_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # All texts of the system are GBK at run time.
  add_compile_options(-fexec-charset=GBK)
endif()
if(DOVI_WINDOWS)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
elseif(DOVI_FUZZ)
  # Every sanitizer report ends the run: a report that only printed would pass as no finding.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/coverage-ignore.txt
                      -fno-omit-frame-pointer -g -O1)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT DOVI_BENCH)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(NOT DOVI_WINDOWS)
  add_compile_definitions(DOVI_NATIVE=1)
endif()

find_package(ZLIB REQUIRED)

# The stb headers (header-only, from Debian's libstb-dev) are reached as <stb/...> in both builds;
# the cross compiler does not search /usr/include, so the windows build sees them through a link.
if(DOVI_WINDOWS)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/thirdparty)
  file(CREATE_LINK /usr/include/stb ${CMAKE_BINARY_DIR}/thirdparty/stb SYMBOLIC)
  include_directories(SYSTEM ${CMAKE_BINARY_DIR}/thirdparty)
endif()
find_package(Threads REQUIRED)

function(dovi_wanted folder result)
  if(DOVI_ONLY STREQUAL "" OR folder IN_LIST DOVI_ONLY)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

function(dovi_optional_subdirectory folder)
  dovi_wanted(${folder} want)
  if(want AND EXISTS ${DOVI_ROOT}/${folder}/CMakeLists.txt)
    add_subdirectory(${folder})
  endif()
endfunction()

# -- libraries -------------------------------------------------------------------------------------
# Every subsystem folder declares its libraries in its own CMakeLists.txt, each with what it
# builds on:
#
#   dovi_library(<name> [LINKS <library>...] [SYSTEM <win32 import library>...])
#
#   dovi_<folder>        the portable library: the folder's sources outside any win32/ folder. A
#                        platform interface of the library has its variants side by side, named
#                        for the platform and chosen by the build: x_win32.cpp builds in the
#                        windows build only, x_native.cpp in the native one only.
#   dovi_<folder>_win32  the win32 share (windows build): the folder's win32/ folders, the Win32
#                        code that builds on the portable library and on winlib.
#   dovi_winlib          all of winlib/ (windows build).
#
# LINKS names what the library calls (dovi_ libraries declared before it, ZLIB::ZLIB,
# Threads::Threads) and SYSTEM the Win32 import libraries its own code calls (windows build only).
# Both are public: what links a library also sees and links what that library stands on. A
# portable library may not link a win32 one. Each library's include folder holds its own headers
# only (links in build/include/<target>), so a header of a library it does not link is not
# found: a wrong-way include fails to compile, a wrong-way call fails to link.
# Files named winmain.cpp are programs' entry points and tools/ folders hold tools: neither is part
# of a library. A library with no sources yet is an interface library with the same links, so
# that what stands on it can already name it.
# Libraries of folders that DOVI_ONLY leaves out are still declared, outside the default target,
# so that what the wanted folders link still builds.
set(DOVI_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

function(dovi_library name)
  cmake_parse_arguments(L "" "" "LINKS;SYSTEM" ${ARGN})
  set(target dovi_${name})
  set(kind portable)
  set(folder ${name})
  if(name STREQUAL "winlib")
    set(kind winlib)
  elseif(name MATCHES "^(.+)_win32$")
    set(kind win32)
    set(folder ${CMAKE_MATCH_1})
  endif()
  if(NOT kind STREQUAL "portable" AND NOT DOVI_WINDOWS)
    return()
  endif()
  foreach(dep IN LISTS L_LINKS)
    if(dep MATCHES "^dovi_")
      if(NOT TARGET ${dep})
        message(FATAL_ERROR "${target} links ${dep}, which is not declared before it "
                            "(a library links only what lies below it)")
      endif()
      if(kind STREQUAL "portable" AND (dep MATCHES "_win32$" OR dep STREQUAL "dovi_winlib"))
        message(FATAL_ERROR "${target} is portable and may not link the win32 library ${dep}")
      endif()
    endif()
  endforeach()

  set(base ${DOVI_ROOT}/${folder})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${base} ${base}/*.cpp ${base}/*.c ${base}/*.h)
  list(FILTER files EXCLUDE REGEX "(^|/)winmain\\.cpp$")
  list(FILTER files EXCLUDE REGEX "(^|/)tools/")
  if(kind STREQUAL "portable")
    list(FILTER files EXCLUDE REGEX "(^|/)win32/")
    if(DOVI_WINDOWS)
      list(FILTER files EXCLUDE REGEX "_native\\.(cpp|c)$")
    else()
      list(FILTER files EXCLUDE REGEX "_win32\\.(cpp|c)$")
    endif()
  elseif(kind STREQUAL "win32")
    list(FILTER files INCLUDE REGEX "(^|/)win32/")
  endif()
  set(headers ${files})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  set(sources ${files})
  list(FILTER sources EXCLUDE REGEX "\\.h$")
  list(TRANSFORM sources PREPEND ${base}/)

  # The library's include folder: a link per header, made anew at each configure run so that a
  # moved or removed header is gone from it.
  set(include_dir ${DOVI_INCLUDE_ROOT}/${target})
  file(REMOVE_RECURSE ${include_dir})
  file(MAKE_DIRECTORY ${include_dir})
  foreach(header IN LISTS headers)
    get_filename_component(dir ${include_dir}/${folder}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${base}/${header} ${include_dir}/${folder}/${header} SYMBOLIC)
  endforeach()

  dovi_wanted(${folder} want)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_compile_options(${target} PRIVATE ${DOVI_WARNINGS})
    set(scope PUBLIC)
    if(NOT want)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${include_dir})
  target_link_libraries(${target} ${scope} ${L_LINKS})
  if(DOVI_WINDOWS)
    target_link_libraries(${target} ${scope} ${L_SYSTEM})
  endif()
endfunction()

# Tests, benchmarks, fuzz targets and the testbed's programs also see the headers of tests/,
# testbed/ and assets/tools/ (test helpers, the stand-in programs' pieces, the image writer).
set(DOVI_LEAF_INCLUDE ${DOVI_INCLUDE_ROOT}/leaf)
file(MAKE_DIRECTORY ${DOVI_LEAF_INCLUDE})
foreach(folder tests testbed assets)
  if(NOT EXISTS ${DOVI_LEAF_INCLUDE}/${folder})
    file(CREATE_LINK ${DOVI_ROOT}/${folder} ${DOVI_LEAF_INCLUDE}/${folder} SYMBOLIC)
  endif()
endforeach()

# dovi_program(name [GUI] SOURCES ... LINKS ...): an executable (a test program, benchmark,
# fuzz target, tool or the client itself) linked with the libraries it uses.
function(dovi_program name)
  cmake_parse_arguments(P "GUI" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_compile_options(${name} PRIVATE ${DOVI_WARNINGS})
  target_include_directories(${name} PRIVATE ${DOVI_LEAF_INCLUDE})
  target_link_libraries(${name} PRIVATE ${P_LINKS})
  if(DOVI_WINDOWS AND P_GUI)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()

# The library a program of a subsystem folder uses by default: the win32 share for win32 code
# when the subsystem has one, else its portable library (empty when neither exists).
function(dovi_subsystem_library folder win32 result)
  set(${result} "" PARENT_SCOPE)
  if(win32 AND TARGET dovi_${folder}_win32)
    set(${result} dovi_${folder}_win32 PARENT_SCOPE)
  elseif(TARGET dovi_${folder})
    set(${result} dovi_${folder} PARENT_SCOPE)
  endif()
endfunction()

# Windows test programs run under Wine inside the `wine` fixture (prefix, wineserver, Xvfb).
function(dovi_wine_test_properties test)
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine
                       ENVIRONMENT "DOVI_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
