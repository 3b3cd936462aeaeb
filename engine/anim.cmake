# engine_anim: skeletons of ordinary nodes posed from data-driven blends, and two-bone IK.
openmoto_library(engine_anim
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/anim/Animator.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/anim/AnimatorController.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/anim/IKGoal.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/anim/TwoBoneIK.cpp
  PUBLIC_DEPS engine_core engine_math engine_log
  PRIVATE_DEPS nlohmann_json::nlohmann_json)
target_include_directories(engine_anim PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
