# engine_ui: the retained widget toolkit (labels with markup, sprites, textures, anchors,
# panels, tweens, scroll panels that centre on a child, pointer events).
find_package(Freetype REQUIRED)
openmoto_library(engine_ui
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/Font.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/Label.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/Markup.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/Panel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/ScrollView.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/Sprite.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/SpriteAtlas.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/TextLayout.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/TextureWidget.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/Tween.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/UiRoot.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/UiSystem.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/Widget.cpp
  PUBLIC_DEPS engine_render engine_core engine_input engine_log
  PRIVATE_DEPS Freetype::Freetype PkgConfig::STB)
target_include_directories(engine_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
