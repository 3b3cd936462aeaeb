# The installed game runs from anywhere, finds its content under its prefix and writes only
# into its data folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME app.installed_run
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/installed_run.py
    --build-dir ${CMAKE_BINARY_DIR})
set_tests_properties(app.installed_run PROPERTIES TIMEOUT 300)
