openmoto_test(engine_anim_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AnimatorControllerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnimatorTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TwoBoneIKTests.cpp
  DEPS engine_anim)
