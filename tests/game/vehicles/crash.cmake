openmoto_test(game_crash_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RagdollTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CrashHandlerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaterCollisionTests.cpp
  DEPS game engine_physics engine_core engine_log)

# 200 thrown riders on the test ground: about half a minute in the sanitised build, so it
# carries the label "slow" (ctest -LE slow leaves it out).
add_executable(game_ragdoll_stress_tests ${CMAKE_CURRENT_LIST_DIR}/RagdollStressTests.cpp)
target_link_libraries(game_ragdoll_stress_tests PRIVATE openmoto_options openmoto_test_options
  game engine_physics engine_render engine_core engine_log GTest::gtest_main)
gtest_discover_tests(game_ragdoll_stress_tests DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS slow TIMEOUT 300)
