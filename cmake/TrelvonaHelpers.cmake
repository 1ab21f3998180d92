# Adds every immediate child folder of the current source folder that has a CMakeLists.txt.
function(trelvona_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# trelvona_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [TIMEOUT seconds] [LABELS l])
# One GoogleTest binary registered with CTest, test cases discovered individually.
include(GoogleTest)
find_package(GTest REQUIRED)
function(trelvona_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# trelvona_add_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program (not a test).
function(trelvona_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Libraries whose .cpp files register component types with static registrars must be
# linked whole, or the linker drops the registrations nobody references by name.
function(trelvona_component_library target)
  set_property(GLOBAL APPEND PROPERTY TRELVONA_COMPONENT_LIBS ${target})
endfunction()

# Links every component library known so far (and the packages' own) into `target`, whole.
function(trelvona_link_components target)
  get_property(libs GLOBAL PROPERTY TRELVONA_COMPONENT_LIBS)
  foreach(extra trelvona_physics trelvona_vehicle trelvona_tween_bridge trelvona_traffic)
    if(TARGET ${extra})
      list(APPEND libs ${extra})
    endif()
  endforeach()
  list(APPEND libs trelvona_engine)
  list(REMOVE_DUPLICATES libs)
  set(whole "")
  foreach(lib ${libs})
    list(APPEND whole "$<TARGET_FILE:${lib}>")
  endforeach()
  # The archives once whole for their registrations, then as usual for their own
  # dependencies and include folders.
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${whole} -Wl,--no-whole-archive ${libs})
endfunction()

# The game subsystems in the order they build on each other: each may use the ones before
# it and none after it. The link edges follow this list, and a source that includes a
# header of a later subsystem (or of one not listed) stops the build.
set(TRELVONA_GAME_LAYERS core vehicle services garage rewards multiplayer levels challenges)

# Links a game subsystem library to the subsystems it builds on and checks its includes.
function(trelvona_game_layer name)
  list(FIND TRELVONA_GAME_LAYERS ${name} position)
  if(position LESS 0)
    message(FATAL_ERROR "game/${name} is not in TRELVONA_GAME_LAYERS (cmake/TrelvonaHelpers.cmake)")
  endif()
  set(below "")
  if(position GREATER 0)
    list(SUBLIST TRELVONA_GAME_LAYERS 0 ${position} below)
  endif()
  foreach(layer ${below})
    target_link_libraries(trelvona_game_${name} PUBLIC trelvona_game_${layer})
  endforeach()
  add_custom_target(trelvona_layers_${name}
    COMMAND ${CMAKE_COMMAND} -DSUBSYSTEM=${name} "-DALLOWED=${below}" -DDIR=${CMAKE_CURRENT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the includes of game/${name}"
    VERBATIM)
  add_dependencies(trelvona_game_${name} trelvona_layers_${name})
endfunction()

# A game subsystem library may call every platform package; executables link all game
# libraries whole.
function(trelvona_game_dependencies target)
  foreach(pkg trelvona_store trelvona_vehicle trelvona_physics trelvona_tween trelvona_tween_bridge trelvona_ads
              trelvona_analytics trelvona_web trelvona_notify trelvona_haptics trelvona_config trelvona_net
              trelvona_traffic)
    if(TARGET ${pkg})
      target_link_libraries(${target} PUBLIC ${pkg})
    endif()
  endforeach()
endfunction()

# The library of one game subsystem folder: its .cpp files, on game core and the packages.
function(trelvona_game_subsystem name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(trelvona_game_${name} STATIC ${sources})
  target_include_directories(trelvona_game_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  trelvona_game_dependencies(trelvona_game_${name})
  trelvona_game_layer(${name})
  trelvona_component_library(trelvona_game_${name})
endfunction()
