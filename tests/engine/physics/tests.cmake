openmoto_test(engine_physics_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BodyTests.cpp
  DEPS engine_physics)
