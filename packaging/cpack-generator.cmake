# Read by cpack once for each generator (CPACK_GENERATOR is the one at
# work).

# Each time cpack writes into a package is the build's, whenever cpack
# runs: that of the last commit (cmake/SourceDate.cmake).
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ORVANTA_SOURCE_DATE_EPOCH})

# The tarball is made of its own component, laid out as one folder, and
# named by the system and the architecture rather than by dpkg's rule.
if(CPACK_GENERATOR STREQUAL "TGZ")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_dir)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build_dir};orvanta;tarball;/")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_ORVANTA_TARBALL_NAME}")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
endif()
