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

# A game subsystem library may call every platform package; executables link all game
# libraries whole, so subsystems may also call each other as their "builds on" allows.
function(trelvona_game_dependencies target)
  target_link_libraries(${target} PUBLIC trelvona_game_core)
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
  trelvona_component_library(trelvona_game_${name})
endfunction()
