# The folders form layers: a file of a folder includes project headers only
# from the folders its rule lists (its own and those below it), and every
# folder that holds sources has a rule. From the bottom:
#   memory/, records/, solver/matx10/  used by everything, using nothing above
#   network/ topology/ solver/ report/ eps/  the core of the analysis: one
#       library whose phases call one another where the order of the report's
#       records interleaves them (the control record starts the results file,
#       the option records read a saved equation structure)
#   title/  the title screen
#   session/  one data set run in memory, shared by the program and the library
#   inp/  the INP format (its pump re-fit runs networks through session/)
#   lib/  the library (lib/hydran/hydran.h, its public header, stands alone)
#   driver/ convert/ view/ sweep/ python/src/  the programs and the Python
#       extension (sweep/ sees only the public header, python/src/ that and
#       sweep/'s, whose sweeps it runs)
#
# Run it from anywhere:  cmake -P tests/layers/check_includes.cmake
# (SOURCE_DIR defaults to the checkout that holds this script).
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
endif()

set(base "memory")
set(engine "records,${base}")
set(core "network,topology,solver,solver/matx10,report,eps,${engine}")
# folder=allowed folders (comma-separated); "hydran" is the public header's
# folder as its users name it.
set(rules
  "memory=memory"
  "records=records,${base}"
  "solver/matx10=solver/matx10,${base}"
  "network=${core}"
  "topology=network,topology,${engine}"
  "solver=${core}"
  "report=network,report,${engine}"
  "eps=${core}"
  "title=title,network,${engine}"
  "session=session,${core}"
  "inp=inp,session,${core}"
  "lib/hydran=lib/hydran"
  "lib=lib,hydran,inp,session,${core}"
  "driver=driver,title,inp,session,${core}"
  "convert=convert,inp,session,${core}"
  "view=view,inp,${core}"
  "sweep=sweep,hydran"
  "python/src=python/src,sweep,hydran")

# Folders outside the layers: tests, benchmarks, examples, documents and
# builds.
set(outside "^(tests|bench|examples|docs|build[^/]*|\\.[^/]*)(/|$)")

set(faults "")
set(ruled)
foreach(rule ${rules})
  string(REPLACE "=" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(APPEND ruled ${folder})
endforeach()

# Every folder with sources has a rule.
file(GLOB_RECURSE all_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(source_folders)
foreach(source ${all_sources})
  get_filename_component(folder "${source}" DIRECTORY)
  if(folder STREQUAL "" OR folder MATCHES "${outside}")
    continue()
  endif()
  list(APPEND source_folders ${folder})
endforeach()
list(REMOVE_DUPLICATES source_folders)
foreach(folder ${source_folders})
  if(NOT folder IN_LIST ruled)
    string(APPEND faults "  ${folder}/ has no rule (add the folders it may include)\n")
  endif()
endforeach()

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
      # A name without a folder is a header beside the file.
      if(header_folder STREQUAL "")
        continue()
      endif()
      if(NOT header_folder IN_LIST allowed)
        string(APPEND faults "  ${name} includes \"${header}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "A folder reaches above its layer:\n${faults}")
endif()
list(LENGTH ruled count)
message(STATUS "every one of the ${count} source folders includes only its own layer and those below")
