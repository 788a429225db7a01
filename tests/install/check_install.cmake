# Installs the build into a scratch prefix and checks that bin/ holds
# exactly the programs (PROGRAMS, separated by |) and that hydran runs.
string(REPLACE "|" ";" programs "${PROGRAMS}")
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()
file(GLOB installed RELATIVE "${PREFIX}/bin" "${PREFIX}/bin/*")
list(SORT installed)
list(SORT programs)
if(NOT installed STREQUAL programs)
  message(FATAL_ERROR "${PREFIX}/bin holds [${installed}]; the programs built are [${programs}] "
                      "(each needs install(TARGETS ... RUNTIME DESTINATION bin))")
endif()
execute_process(COMMAND "${PREFIX}/bin/hydran" --version OUTPUT_VARIABLE version
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version MATCHES "^HYDRAN VERSION")
  message(FATAL_ERROR "the installed hydran does not run: ${status} ${version}")
endif()
message(STATUS "installed: ${installed}")
