# Installs the build into a scratch prefix and checks that bin/ holds
# exactly the programs (PROGRAMS, separated by |), that hydran runs, and
# that every program has its manual page, which `man` finds with the
# prefix's bin/ on PATH.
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
foreach(program ${programs})
  if(NOT EXISTS "${PREFIX}/share/man/man1/${program}.1")
    message(FATAL_ERROR "no manual page ${PREFIX}/share/man/man1/${program}.1")
  endif()
endforeach()
find_program(MAN man)
if(MAN)
  foreach(program ${programs})
    # A hyphen may come out as another dash in some locales.
    string(REPLACE "-" "[^ ]+" name_pattern "${program}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MANPATH
                            "PATH=${PREFIX}/bin:$ENV{PATH}" MANWIDTH=80
                            ${MAN} -P cat ${program}
                    OUTPUT_VARIABLE page ERROR_VARIABLE page_error RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT page MATCHES "NAME[ \n]+${name_pattern} [^ ]+ ")
      message(FATAL_ERROR "`man ${program}` does not show its page (${status}):\n${page_error}${page}")
    endif()
  endforeach()
else()
  message(STATUS "man is not installed: the pages are checked only for being there")
endif()
message(STATUS "installed: ${installed}, with their manual pages")
