# Helpers of the dovi build: subsystem libraries found by folder, tests found by name.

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
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g -O1)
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
  # The communication library's windows share stands on winlib's sockets.
  if(folder STREQUAL "winlib" AND DOVI_WINDOWS AND "zel" IN_LIST DOVI_ONLY)
    set(${result} ON PARENT_SCOPE)
    return()
  endif()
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

# Every subsystem folder X: portable sources (anything outside a win32 folder) build into dovi_X
# in both builds; sources under a win32 folder build into dovi_X_win32 in the windows build.
# winlib/ is our own class library over Win32: all of it is windows-only.
# Files named winmain.cpp are entry points of programs and stay out of the libraries.
set_property(GLOBAL PROPERTY DOVI_LIBS "")
function(dovi_subsystem name)
  dovi_wanted(${name} want)
  if(NOT want)
    return()
  endif()
  file(GLOB_RECURSE all CONFIGURE_DEPENDS
       ${DOVI_ROOT}/${name}/*.cpp ${DOVI_ROOT}/${name}/*.c)
  list(FILTER all EXCLUDE REGEX "/winmain\\.cpp$")
  list(FILTER all EXCLUDE REGEX "/tools/")
  set(portable ${all})
  set(win32 ${all})
  list(FILTER portable EXCLUDE REGEX "/${name}/(.*/)?win32/")
  list(FILTER win32 INCLUDE REGEX "/${name}/(.*/)?win32/")
  if(name STREQUAL "winlib")
    set(win32 ${all})
    set(portable "")
  endif()
  if(portable)
    add_library(dovi_${name} STATIC ${portable})
    target_include_directories(dovi_${name} PUBLIC ${DOVI_ROOT})
    target_compile_options(dovi_${name} PRIVATE ${DOVI_WARNINGS})
    target_link_libraries(dovi_${name} PUBLIC ZLIB::ZLIB Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY DOVI_LIBS dovi_${name})
  endif()
  if(DOVI_WINDOWS AND win32)
    add_library(dovi_${name}_win32 STATIC ${win32})
    target_include_directories(dovi_${name}_win32 PUBLIC ${DOVI_ROOT})
    target_compile_options(dovi_${name}_win32 PRIVATE ${DOVI_WARNINGS})
    target_link_libraries(dovi_${name}_win32 PUBLIC ZLIB::ZLIB Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY DOVI_LIBS dovi_${name}_win32)
  endif()
endfunction()

# dovi_everything: one interface target that links every library of the build, in a group so
# that the static libraries may call each other in any direction.
set(DOVI_WIN32_SYSLIBS ws2_32 iphlpapi rpcrt4 winmm comctl32 comdlg32 gdi32 user32 kernel32
    advapi32 shell32 shlwapi ole32 oleaut32 uuid wininet imm32 version msimg32)
function(dovi_link_everything)
  get_property(libs GLOBAL PROPERTY DOVI_LIBS)
  add_library(dovi_everything INTERFACE)
  if(libs)
    target_link_libraries(dovi_everything INTERFACE "$<LINK_GROUP:RESCAN,${libs}>")
    foreach(lib IN LISTS libs)
      target_include_directories(dovi_everything INTERFACE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
  endif()
  target_include_directories(dovi_everything INTERFACE ${DOVI_ROOT})
  target_link_libraries(dovi_everything INTERFACE ZLIB::ZLIB Threads::Threads)
  if(DOVI_WINDOWS)
    target_link_libraries(dovi_everything INTERFACE ${DOVI_WIN32_SYSLIBS})
  endif()
endfunction()

# dovi_program(name SOURCES ... [GUI]): an executable linked with every library of the build.
function(dovi_program name)
  cmake_parse_arguments(P "GUI" "" "SOURCES" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_compile_options(${name} PRIVATE ${DOVI_WARNINGS})
  target_link_libraries(${name} PRIVATE dovi_everything)
  if(DOVI_WINDOWS AND P_GUI)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()

# Windows test programs run under Wine inside the `wine` fixture (prefix, wineserver, Xvfb).
function(dovi_wine_test_properties test)
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine
                       ENVIRONMENT "DOVI_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
