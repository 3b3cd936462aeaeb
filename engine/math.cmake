openmoto_library(engine_math
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/math/Format.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/math/Mathf.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/math/Quaternion.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/math/Random.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/math/Vector.cpp
  PUBLIC_DEPS glm::glm
  PRIVATE_DEPS engine_log)
target_include_directories(engine_math PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
