# SuiteSparse's KLU sparse LU and the orderings it calls (Debian:
# libsuitesparse-dev). Defines KLU_FOUND, KLU_STATIC (every part found as a
# static archive) and the target KLU::KLU.
#
# The static archives are preferred: the program is linked as a static PIE,
# and a build of the tests links the same libraries dynamically all the same.
# A shared object that takes the whole library in (the Python extension)
# cannot hold the static archives, which are not position independent:
# such a target sets its property HYDRAN_SHARED_KLU and links the shared
# libraries instead, when they are there (KLU_SHARED_LIBRARIES).
find_path(KLU_INCLUDE_DIR klu.h PATH_SUFFIXES suitesparse)
set(KLU_LIBRARIES)
set(KLU_SHARED_LIBRARIES)
foreach(part klu amd colamd btf suitesparseconfig)
  string(TOUPPER ${part} upper)
  find_library(KLU_${upper}_LIBRARY NAMES lib${part}.a ${part})
  find_library(KLU_${upper}_SHARED_LIBRARY NAMES ${part})
  list(APPEND KLU_LIBRARIES ${KLU_${upper}_LIBRARY})
  list(APPEND KLU_SHARED_LIBRARIES ${KLU_${upper}_SHARED_LIBRARY})
  mark_as_advanced(KLU_${upper}_LIBRARY KLU_${upper}_SHARED_LIBRARY)
endforeach()
mark_as_advanced(KLU_INCLUDE_DIR)

# Whether every part was found as a static archive.
set(KLU_STATIC ON)
foreach(library ${KLU_LIBRARIES})
  if(NOT library MATCHES "\\.a$")
    set(KLU_STATIC OFF)
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(KLU REQUIRED_VARS KLU_INCLUDE_DIR KLU_KLU_LIBRARY KLU_AMD_LIBRARY
                                  KLU_COLAMD_LIBRARY KLU_BTF_LIBRARY KLU_SUITESPARSECONFIG_LIBRARY)

if(KLU_FOUND AND NOT TARGET KLU::KLU)
  add_library(KLU::KLU INTERFACE IMPORTED)
  # The orderings come after KLU, which calls them, for a static link.
  set_target_properties(KLU::KLU PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${KLU_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "$<IF:$<BOOL:$<TARGET_PROPERTY:HYDRAN_SHARED_KLU>>,${KLU_SHARED_LIBRARIES},${KLU_LIBRARIES}>;m")
endif()
