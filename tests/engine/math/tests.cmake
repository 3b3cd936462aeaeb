openmoto_test(engine_math_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FormatTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MathfTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QuaternionTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandomTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VectorTests.cpp
  DEPS engine_math engine_log)
