# Copies the content, gives the day mini-map and the locked drift tiles sprite names with
# no picture, takes away one camouflage pattern's texture and makes the rim's texture name
# a path, and expects the sprite check to fail naming both objects and fields, the missing
# file and the sprite whose texture is not a name.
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
file(REMOVE ${WORK}/textures/camouflage_3.png)
break_file(${WORK}/generated/sprites/sprites.json "\"texture\": \"rim\"" "\"texture\": \"../textures/rim\"")
execute_process(COMMAND ${TOOL} check --content ${WORK} --only sprites RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
file(REMOVE_RECURSE ${WORK})
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed sprites without pictures")
endif()
foreach(problem
        "day_city.json: /ChallengesCanvas/Minimap: Image.sprite: sprite \"RoadMap\" has no picture"
        "menu.json: /LevelManager: LevelManager.lockedDriftLevelSprite: sprite \"padlock\" has no picture"
        "generated/sprites/sprites.json: sprite \"camouflage_3\": its texture textures/camouflage_3.png is missing"
        "generated/sprites/sprites.json: sprite \"rim\": \"texture\" is not a texture name")
  string(FIND "${err}" "${problem}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say: ${problem}\nit said:\n${err}")
  endif()
endforeach()
