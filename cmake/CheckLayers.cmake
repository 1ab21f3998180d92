# cmake -DSUBSYSTEM=name -DALLOWED="a;b" -DDIR=folder -P CheckLayers.cmake
# Fails, naming the file and line, when a source of a game subsystem includes a header of
# a subsystem it does not build on. Run before the subsystem's library compiles, so a wrong
# include stops the build instead of waiting for a link error or a review.
cmake_minimum_required(VERSION 3.20)
file(GLOB sources ${DIR}/*.h ${DIR}/*.cpp)
set(errors "")
foreach(source ${sources})
  file(STRINGS ${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"game/([a-z_]+)/")
      set(used ${CMAKE_MATCH_1})
      if(NOT used STREQUAL SUBSYSTEM AND NOT used IN_LIST ALLOWED)
        string(REPLACE ";" ", " allowed_text "${ALLOWED}")
        if(allowed_text STREQUAL "")
          set(allowed_text "nothing")
        endif()
        string(APPEND errors "${source}:${number}: game/${SUBSYSTEM} may not include game/${used} "
                             "(it builds on ${allowed_text})\n")
      endif()
    endif()
  endforeach()
endforeach()
if(errors)
  # Plain messages keep one line per include, so each reads as file:line.
  message("${errors}")
  message(FATAL_ERROR "game/${SUBSYSTEM} includes a subsystem it does not build on")
endif()
