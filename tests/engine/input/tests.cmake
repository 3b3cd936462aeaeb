find_package(SDL2 REQUIRED)
openmoto_test(engine_input_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AxisTableTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ButtonMapTableTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputNamesTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputServiceTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SdlInputTests.cpp
  DEPS engine_input engine_core SDL2::SDL2)
target_compile_definitions(engine_input_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
