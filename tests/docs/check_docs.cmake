# The README stays a page a newcomer reads to the end: under 200 lines, the
# two commands (run the example, run every test) before anything else, and
# every link of it and of docs/ leads to a file that is there.
#
# Run it from anywhere:  cmake -P tests/docs/check_docs.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
endif()

set(faults "")
file(STRINGS "${SOURCE_DIR}/README.md" readme)
list(LENGTH readme line_count)
if(line_count GREATER_EQUAL 200)
  string(APPEND faults "  README.md has ${line_count} lines (fewer than 200 wanted; move details to docs/)\n")
endif()

# The first two command lines (indented by four spaces) are the two commands.
set(commands "")
foreach(line ${readme})
  if(line MATCHES "^    [^ $]")
    string(STRIP "${line}" command)
    list(APPEND commands "${command}")
  endif()
endforeach()
list(SUBLIST commands 0 2 first_two)
if(NOT first_two STREQUAL "bash scripts/run-example.sh;bash scripts/test.sh")
  string(APPEND faults "  README.md's first commands are [${first_two}], not the example and the tests\n")
endif()

# Relative links: [text](path) and ![text](path), without the #anchor.
file(GLOB documents "${SOURCE_DIR}/README.md" "${SOURCE_DIR}/docs/*.md" "${SOURCE_DIR}/examples/README.md")
foreach(document ${documents})
  file(READ "${document}" text)
  get_filename_component(folder "${document}" DIRECTORY)
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${document}")
  string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${text}")
  foreach(link ${links})
    string(REGEX REPLACE "^\\]\\(([^)#]*).*$" "\\1" target "${link}")
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
      continue()
    endif()
    if(NOT EXISTS "${folder}/${target}")
      string(APPEND faults "  ${name} links to ${target}, which is not there\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "The documents:\n${faults}")
endif()
message(STATUS "README.md: ${line_count} lines, the two commands first; every link leads to a file")
