# Copies the content, gives the day mini-map and the locked drift tiles sprite names with
# no picture, and expects the sprite check to fail naming both objects and fields.
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/ DESTINATION ${WORK})
function(break_file path from to)
  file(READ ${path} text)
  string(REPLACE "${from}" "${to}" broken "${text}")
  if(broken STREQUAL text)
    message(FATAL_ERROR "${from} was not found in ${path}")
  endif()
  file(WRITE ${path} "${broken}")
endfunction()
break_file(${WORK}/scenes/day/challenges.json "\"sprite\": \"DayMap\"" "\"sprite\": \"RoadMap\"")
break_file(${WORK}/generated/levels/menu_levels.json "\"lockedDriftLevelSprite\": \"lockedDriftLevelSprite\""
           "\"lockedDriftLevelSprite\": \"padlock\"")
execute_process(COMMAND ${TOOL} check --content ${WORK} --only sprites RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
file(REMOVE_RECURSE ${WORK})
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed sprites without pictures")
endif()
foreach(problem
        "day_city.json: /ChallengesCanvas/Minimap: Image.sprite: sprite \"RoadMap\" has no picture"
        "menu.json: /LevelManager: LevelManager.lockedDriftLevelSprite: sprite \"padlock\" has no picture")
  string(FIND "${err}" "${problem}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say: ${problem}\nit said:\n${err}")
  endif()
endforeach()
