# cmake -DBUILD=dir -DSCRIPT=file -P install_and_play.cmake
# Installs the build into a fresh prefix, then plays SCRIPT with the installed game from a
# folder that is neither the prefix nor the source tree, with no content folder named.
# Both live outside the source tree, so the game cannot find the source's content by
# walking up from its executable.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp $ENV{TMPDIR})
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 suffix)
set(WORK ${tmp}/trelvona-install-${suffix})
set(prefix ${WORK}/prefix)
set(elsewhere ${WORK}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${prefix} failed (${installed})")
endif()
foreach(exe trelvona trelvona-server trelvona-content)
  if(NOT EXISTS ${prefix}/bin/${exe})
    message(FATAL_ERROR "the install has no bin/${exe}")
  endif()
endforeach()
file(COPY ${SCRIPT} DESTINATION ${elsewhere})
get_filename_component(script_name ${SCRIPT} NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TRELVONA_CONTENT
                        ${prefix}/bin/trelvona --headless --script ${script_name}
                        --data-dir ${elsewhere}/data --seed 1
                WORKING_DIRECTORY ${elsewhere}
                RESULT_VARIABLE played OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT played EQUAL 0)
  message(FATAL_ERROR "the installed game failed the script (${played}):\n${out}\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${out}")
