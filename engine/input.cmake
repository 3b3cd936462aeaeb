# engine_input: named axes, keys and controller buttons, controllers (SDL), touches, tilt.
find_package(SDL2 REQUIRED)

# The shipped input tables are compiled in as well, so that a damaged file still leaves the
# game playable.
set(OPENMOTO_INPUT_CONTENT ${PROJECT_SOURCE_DIR}/content/input)
file(READ ${OPENMOTO_INPUT_CONTENT}/axes.json OPENMOTO_AXES_JSON)
file(READ ${OPENMOTO_INPUT_CONTENT}/buttonmap.json OPENMOTO_BUTTONMAP_JSON)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${OPENMOTO_INPUT_CONTENT}/axes.json ${OPENMOTO_INPUT_CONTENT}/buttonmap.json)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/input/BuiltInTables.cpp.in
  ${CMAKE_CURRENT_BINARY_DIR}/input/BuiltInTables.cpp @ONLY)

openmoto_library(engine_input
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/input/AxisTable.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/input/ButtonMapTable.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/input/InputInjector.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/input/InputNames.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/input/InputService.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/input/SdlInput.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/input/TableFiles.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/input/VirtualGamepad.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/input/BuiltInTables.cpp
  PUBLIC_DEPS engine_core engine_math engine_log
  PRIVATE_DEPS SDL2::SDL2 nlohmann_json::nlohmann_json)
target_include_directories(engine_input PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_include_directories(engine_input PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/input)
