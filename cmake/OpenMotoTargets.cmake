# Shared settings for every OpenMoto target: warnings, sanitizers, include roots.

add_library(openmoto_options INTERFACE)
target_compile_options(openmoto_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
# GCC 12 reports impossible overlaps in inlined std::string copies at -O3 (GCC bug 105329),
# which would fail release builds on code that is fine.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(openmoto_options INTERFACE -Wno-restrict)
endif()
if(OPENMOTO_WERROR)
  target_compile_options(openmoto_options INTERFACE -Werror)
endif()
if(OPENMOTO_SANITIZE)
  target_compile_options(openmoto_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(openmoto_options INTERFACE -fsanitize=address,undefined)
endif()

# Optimising GCC 12 inlines the standard library into GoogleTest's assertion macros and then
# reports null dereferences and uninitialised strings on paths that cannot run (inside
# <streambuf>, <optional>, short-string moves). Game code keeps both warnings; linked after
# openmoto_options so that these come last on the command line.
add_library(openmoto_test_options INTERFACE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(openmoto_test_options INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-Wno-null-dereference -Wno-maybe-uninitialized>)
endif()

# openmoto_library(NAME SOURCES ... DEPS ...): a library target of the engine or game.
function(openmoto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE openmoto_options ${ARG_PRIVATE_DEPS})
endfunction()

# openmoto_test(NAME SOURCES ... DEPS ... [LABELS ...]): a GoogleTest executable registered
# with ctest; its tests carry the labels given ("slow": left out of the sanitizer pass).
function(openmoto_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE openmoto_options openmoto_test_options ${ARG_DEPS}
    GTest::gmock GTest::gtest_main)
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()
