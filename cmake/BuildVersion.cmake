# The build's own version, HYDRAN_BUILD_VERSION: the project version and,
# when built from a git checkout, the commit. Each program's --version
# shows it.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --short HEAD
                OUTPUT_VARIABLE HYDRAN_GIT_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE git_result)
if(git_result EQUAL 0 AND HYDRAN_GIT_COMMIT)
  set(HYDRAN_BUILD_VERSION "${PROJECT_VERSION}-${HYDRAN_GIT_COMMIT}")
else()
  set(HYDRAN_BUILD_VERSION "${PROJECT_VERSION}")
endif()
