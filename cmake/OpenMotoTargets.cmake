# Shared settings for every OpenMoto target: warnings, sanitizers, include roots.

add_library(openmoto_options INTERFACE)
target_compile_options(openmoto_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(OPENMOTO_WERROR)
  target_compile_options(openmoto_options INTERFACE -Werror)
endif()
if(OPENMOTO_SANITIZE)
  target_compile_options(openmoto_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(openmoto_options INTERFACE -fsanitize=address,undefined)
endif()

# openmoto_library(NAME SOURCES ... DEPS ...): a library target of the engine or game.
function(openmoto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE openmoto_options ${ARG_PRIVATE_DEPS})
endfunction()

# openmoto_test(NAME SOURCES ... DEPS ...): a GoogleTest executable registered with ctest.
function(openmoto_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE openmoto_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
