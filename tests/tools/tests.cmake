# The library-graph checker against small projects with one fault each.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME tools.check_deps
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_deps_tests.py)
set_tests_properties(tools.check_deps PROPERTIES TIMEOUT 120)
