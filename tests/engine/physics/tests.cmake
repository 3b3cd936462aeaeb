openmoto_test(engine_physics_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BodyTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeterminismTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QueryTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ColliderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WheelTests.cpp
  DEPS engine_physics)
