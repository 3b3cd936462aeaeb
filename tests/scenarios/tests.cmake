# Scenario tests: scripts run headless through `openmoto --script`, each checked against the
# expectations written in it (see tests/scenarios/run_scenario.py and docs/scenarios.md).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(OPENMOTO_SCENARIOS
  back_double_tap
  backscreen_screenshot
  bike_loop
  bike_reverse
  bike_wrap
  bot_errors
  camera_angles
  game_nudges
  game_pause_backscreen
  input_controllers
  input_sdl_pads
  keyboard_shortcuts
  level_controls
  level_free_ride
  missions_progress
  menu_screenshot
  music_crossfade
  popups_toasts
  rider_wall_crash
  roster_fuel
  screen_queue
  siren_button
  screens_free_ride
  script_errors
  sound_null_device
  start_scene
  water_harbour)

foreach(scenario IN LISTS OPENMOTO_SCENARIOS)
  add_test(NAME scenario.${scenario}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/run_scenario.py
      --openmoto $<TARGET_FILE:openmoto>
      --script ${CMAKE_CURRENT_LIST_DIR}/${scenario}.txt)
  # 77: a window run on a machine without xvfb-run.
  set_tests_properties(scenario.${scenario} PROPERTIES LABELS scenario TIMEOUT 300
    SKIP_RETURN_CODE 77)
endforeach()

# Five minutes of riding on a map: minutes of real time under the sanitizers, so these run in
# the optimised build only (the sanitizer pass leaves "slow" out).
add_test(NAME scenario.map_roads_ride0
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/run_scenario.py
    --openmoto $<TARGET_FILE:openmoto>
    --script ${CMAKE_CURRENT_LIST_DIR}/map_roads_ride0.txt)
set_tests_properties(scenario.map_roads_ride0 PROPERTIES LABELS "scenario;slow" TIMEOUT 1200)

# Rides across the maps: half a minute and more each under the sanitizers.
foreach(scenario IN ITEMS map_ride map_roads_wrap1)
  add_test(NAME scenario.${scenario}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/run_scenario.py
      --openmoto $<TARGET_FILE:openmoto>
      --script ${CMAKE_CURRENT_LIST_DIR}/${scenario}.txt)
  set_tests_properties(scenario.${scenario} PROPERTIES LABELS "scenario;slow" TIMEOUT 600)
endforeach()

# A newcomer's first game by buttons and keys, six minutes of play and a second start.
add_test(NAME scenario.free_ride_newcomer
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/run_scenario.py
    --openmoto $<TARGET_FILE:openmoto>
    --script ${CMAKE_CURRENT_LIST_DIR}/free_ride_newcomer.txt)
set_tests_properties(scenario.free_ride_newcomer PROPERTIES LABELS "scenario;slow" TIMEOUT 1200)

# Five minutes on the city.
add_test(NAME scenario.map_roads_ride1
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/run_scenario.py
    --openmoto $<TARGET_FILE:openmoto>
    --script ${CMAKE_CURRENT_LIST_DIR}/map_roads_ride1.txt)
set_tests_properties(scenario.map_roads_ride1 PROPERTIES LABELS "scenario;slow" TIMEOUT 1200)

# The loop ride holds with other frame lengths too: the bike's per-frame pass and the bot run
# at another rate than the 0.02 s physics step. (The sanitizer pass rides the loop once.)
foreach(dt IN ITEMS 0.0175 0.04)
  string(REPLACE "." "_" name "bike_loop_dt${dt}")
  add_test(NAME scenario.${name}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/run_scenario.py
      --openmoto $<TARGET_FILE:openmoto> --dt ${dt}
      --script ${CMAKE_CURRENT_LIST_DIR}/bike_loop.txt)
  set_tests_properties(scenario.${name} PROPERTIES LABELS "scenario;slow" TIMEOUT 300)
endforeach()

# The driver itself, against a stand-in for the game.
add_test(NAME scenario.driver
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/run_scenario_tests.py)
set_tests_properties(scenario.driver PROPERTIES LABELS scenario TIMEOUT 120)

# docs/scenarios.md lists exactly what the game registered, and its examples run.
foreach(check IN ITEMS list examples)
  add_test(NAME scenario.docs_${check}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_docs.py
      --openmoto $<TARGET_FILE:openmoto> --doc ${PROJECT_SOURCE_DIR}/docs/scenarios.md ${check})
  set_tests_properties(scenario.docs_${check} PROPERTIES LABELS scenario TIMEOUT 300)
endforeach()
