# Lists the tests of every GoogleTest program (PROGRAMS, separated by |)
# and fails when a parameterised case is shown by its raw object bytes
# ("GetParam() = 56-byte object <22-E0 ...>"), which differ from build to
# build and tell a reader nothing: give the case type a PrintTo.
string(REPLACE "|" ";" programs "${PROGRAMS}")
set(unreadable "")
foreach(program ${programs})
  execute_process(COMMAND ${program} --gtest_list_tests
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${status})")
  endif()
  string(REGEX MATCHALL "[^\n]*-byte object[^\n]*" lines "${listing}")
  foreach(line ${lines})
    string(APPEND unreadable "${program}:${line}\n")
  endforeach()
endforeach()
if(unreadable)
  message(FATAL_ERROR "cases listed by raw bytes (add a PrintTo for the case type):\n${unreadable}")
endif()
list(LENGTH programs count)
message(STATUS "${count} test programs list every case by name")
