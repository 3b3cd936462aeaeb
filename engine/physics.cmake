# engine_physics: rigid bodies, colliders, triggers, queries and the vehicle wheel, on
# Bullet 3. The scene's PhysicsWorld owns everything; components are fronts.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
openmoto_library(engine_physics
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/Collider.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/Contacts.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/Joint.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/Joints.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/PhysicsWorld.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/Queries.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/Rigidbody.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/Shapes.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/Step.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/TireModel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/WheelCollider.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/Wheels.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/physics/World.cpp
  PUBLIC_DEPS engine_core engine_math engine_log
  PRIVATE_DEPS PkgConfig::BULLET)
target_include_directories(engine_physics PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
# Bullet's headers are third-party code; our warnings stay on our own files.
get_target_property(_bullet_includes PkgConfig::BULLET INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(engine_physics SYSTEM PRIVATE ${_bullet_includes})
