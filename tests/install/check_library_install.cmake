# Installs the build into a scratch prefix and builds a project of its own
# against the installed library with find_package(hydran), then runs it on
# an example (CONSUMER: its sources; DATA: the example; FLAGS: the compile
# and link flags the library's build needs from its users, the sanitizers').
file(REMOVE_RECURSE "${PREFIX}" "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()
foreach(file include/hydran/hydran.h lib/cmake/hydran/hydranConfig.cmake)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -S "${CONSUMER}" -B "${WORK}" "-DCMAKE_PREFIX_PATH=${PREFIX}"
                        "-DCMAKE_CXX_COMPILER=${COMPILER}" "-DCMAKE_CXX_FLAGS=${FLAGS}"
                        "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "find_package(hydran) failed (${status}):\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK}"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the project using the library does not build (${status}):\n${output}")
endif()
execute_process(COMMAND "${WORK}/consumer" "${DATA}" OUTPUT_VARIABLE printed ERROR_VARIABLE error
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT printed MATCHES "^11 GPM [0-9]+\\.[0-9][0-9] PSI")
  message(FATAL_ERROR "the project using the library fails (${status}): ${printed}${error}")
endif()
message(STATUS "built against the installed library: ${printed}")
