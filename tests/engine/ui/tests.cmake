openmoto_test(engine_ui_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AnchorTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LabelTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MarkupTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PointerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScrollTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TweenTests.cpp
  DEPS engine_ui)
