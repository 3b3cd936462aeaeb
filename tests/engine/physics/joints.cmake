openmoto_test(engine_physics_joint_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/JointTests.cpp
  DEPS engine_physics)
