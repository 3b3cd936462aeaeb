openmoto_test(engine_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FrameTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifecycleTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RoutineTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TransformTests.cpp
  DEPS engine_core)
