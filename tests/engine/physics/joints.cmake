openmoto_test(engine_physics_joint_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/JointTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SweepTests.cpp
  DEPS engine_physics)
