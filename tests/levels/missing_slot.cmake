# Copies the content, empties the slot list of day parking level 12 and expects the
# content check to fail naming that level and the field.
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/ DESTINATION ${WORK})
set(levels ${WORK}/generated/levels/day_levels.json)
file(READ ${levels} text)
string(REGEX REPLACE "(\"parkingArea\": )\\[\"/Parking/ParkingLevels/12/[^]]*\\]" "\\1[]" broken "${text}")
if(broken STREQUAL text)
  message(FATAL_ERROR "level 12's slot list was not found in ${levels}")
endif()
file(WRITE ${levels} "${broken}")
include(${CMAKE_CURRENT_LIST_DIR}/expect_check_problem.cmake)
expect_check_problem("day_levels.json: /Parking/ParkingLevels/12: ParkingInfo.parkingArea: no slot" "a level without slots")
