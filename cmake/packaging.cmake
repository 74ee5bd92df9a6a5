# The Debian package and the files a Debian system expects beside the program: the manual
# compressed, the licence as the copyright file, a changelog. `scripts/package.sh` builds the
# package with CPack; dpkg-shlibdeps works out what it depends on.
if(EMSCRIPTEN)
  return()
endif()
include(GNUInstallDirs)

set(HYPERCUBE_DEB_RELEASE 1)
set(HYPERCUBE_MAINTAINER "Hypercube maintainers <hypercube@example.org>")
set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_dir})

# Debian keeps manuals and changelogs compressed, without a time stamp (gzip -n).
find_program(HYPERCUBE_GZIP gzip REQUIRED)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${packaging_dir}/changelog.Debian
  @ONLY)
add_custom_command(OUTPUT ${packaging_dir}/hypercube.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/hypercube.1 hypercube.1
  COMMAND ${HYPERCUBE_GZIP} -9nf hypercube.1
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/hypercube.1 WORKING_DIRECTORY ${packaging_dir} VERBATIM)
add_custom_command(OUTPUT ${packaging_dir}/changelog.Debian.gz
  COMMAND ${HYPERCUBE_GZIP} -9nkf changelog.Debian
  DEPENDS ${packaging_dir}/changelog.Debian WORKING_DIRECTORY ${packaging_dir} VERBATIM)
add_custom_target(hypercube_docs ALL
  DEPENDS ${packaging_dir}/hypercube.1.gz ${packaging_dir}/changelog.Debian.gz)

install(FILES ${packaging_dir}/hypercube.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${packaging_dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hypercube)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${HYPERCUBE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HYPERCUBE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${HYPERCUBE_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window module is private: its libraries count, it provides none to others.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive viewer of the four-dimensional cube")
set(CPACK_PACKAGE_DESCRIPTION
  "Turn the tesseract in the six planes of 4-space from the keyboard, record the\nviews and play them back, on an emulated PC with a two-colour graphics card.\nIt runs in a desktop window (SDL2) or headless from a key script, writing PNG\nscreenshots and animated GIFs.")
include(CPack)
