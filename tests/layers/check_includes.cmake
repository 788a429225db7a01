# The lower layers stand alone: a file of one of the folders below includes
# project headers only from the folders listed beside it. The record engine
# and the block of run memory are used by every program the project builds,
# so they must not pull in the network, the solver or anything above them.
#
# Run it from anywhere:  cmake -P tests/layers/check_includes.cmake
# (SOURCE_DIR defaults to the checkout that holds this script).
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
endif()

# folder=allowed folders (comma-separated)
set(rules
  "memory=memory"
  "records=records,memory"
  "solver/matx10=solver/matx10,memory"
  # The INP library: the run's own input and its run in memory, never the
  # programs above it (driver/, convert/, view/, lib/).
  "inp=inp,session,eps,report,solver,topology,network,records,memory"
  # hydran-convert: the INP library and the record engine.
  "convert=convert,inp,records,memory")

set(faults "")
foreach(rule ${rules})
  string(REPLACE "=" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  if(NOT files)
    string(APPEND faults "  ${folder}/ holds no sources (moved? update the rules)\n")
  endif()
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      get_filename_component(header_folder "${header}" DIRECTORY)
      if(NOT header_folder IN_LIST allowed)
        string(APPEND faults "  ${name} includes \"${header}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "A lower layer reaches up:\n${faults}")
endif()
message(STATUS "every checked folder includes only what lies below it")
