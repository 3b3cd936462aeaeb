# Scenario tests: scripts run headless through `openmoto --script`, each checked against the
# expectations written in it (see tests/scenarios/run_scenario.py and docs/scenarios.md).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(OPENMOTO_SCENARIOS
  back_double_tap
  backscreen_screenshot
  game_nudges
  game_pause_backscreen
  input_controllers
  input_sdl_pads
  keyboard_shortcuts
  menu_screenshot
  music_crossfade
  popups_toasts
  screen_queue
  script_errors
  sound_null_device
  start_scene)

foreach(scenario IN LISTS OPENMOTO_SCENARIOS)
  add_test(NAME scenario.${scenario}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/run_scenario.py
      --openmoto $<TARGET_FILE:openmoto>
      --script ${CMAKE_CURRENT_LIST_DIR}/${scenario}.txt)
  # 77: a window run on a machine without xvfb-run.
  set_tests_properties(scenario.${scenario} PROPERTIES LABELS scenario TIMEOUT 300
    SKIP_RETURN_CODE 77)
endforeach()
