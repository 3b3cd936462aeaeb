# engine_core: nodes, components, the frame loop, routines and scene loading.
openmoto_library(engine_core
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/core/Assert.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/core/Component.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/core/Layers.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/core/Node.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/core/Routine.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/core/RoutineScheduler.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/core/Scene.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/core/SceneLibrary.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/core/Time.cpp
  PUBLIC_DEPS engine_math engine_log)
target_include_directories(engine_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
