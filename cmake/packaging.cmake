# The Debian package and the files a Debian system expects beside the program: the manual
# compressed, the licence as the copyright file, a changelog. `scripts/package.sh` builds the
# package with CPack; dpkg-shlibdeps works out what it depends on.
if(EMSCRIPTEN)
  return()
endif()
include(GNUInstallDirs)

set(HYPERCUBE_DEB_RELEASE 1)
# The one place the maintainer is named: the package's Maintainer field and its changelog.
# From DEBFULLNAME and DEBEMAIL as Debian's own tools take them, read at every configure and
# never kept in the cache (an earlier run's name must not outlive its variables); without them,
# the builder's own user and host, marked as such.
unset(HYPERCUBE_MAINTAINER CACHE)
if(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(HYPERCUBE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  execute_process(COMMAND id -un OUTPUT_VARIABLE builder OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  cmake_host_system_information(RESULT build_host QUERY FQDN)
  if(builder STREQUAL "")
    set(builder "$ENV{USER}")
  endif()
  set(HYPERCUBE_MAINTAINER "Local build by ${builder} on ${build_host} <${builder}@${build_host}>")
endif()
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

# PNG icons beside the SVG, rendered from it at build time, for menus that take no SVG.
find_program(HYPERCUBE_RSVG rsvg-convert)
if(HYPERCUBE_RSVG)
  set(icons "")
  foreach(size 16 22 24 32 48 64 128 256)
    set(icon ${packaging_dir}/icons/${size}x${size}/hypercube.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_dir}/icons/${size}x${size}
      COMMAND ${HYPERCUBE_RSVG} -w ${size} -h ${size} ${PROJECT_SOURCE_DIR}/data/hypercube.svg
        -o ${icon}
      DEPENDS ${PROJECT_SOURCE_DIR}/data/hypercube.svg VERBATIM)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(hypercube_icons ALL DEPENDS ${icons})
endif()

install(FILES ${packaging_dir}/hypercube.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# What the install takes from the build, checked before it copies anything (CMakeLists.txt).
set(built $<TARGET_FILE:hypercube> ${packaging_dir}/hypercube.1.gz
  ${packaging_dir}/changelog.Debian.gz ${icons})
if(TARGET hypercube_window)
  list(APPEND built $<TARGET_FILE:hypercube_window>)
endif()
file(GENERATE OUTPUT ${HYPERCUBE_INSTALL_INPUTS} CONTENT "set(missing \"\")
set(built [==[${built}]==])
foreach(file IN LISTS built)
  if(NOT EXISTS \"\${file}\")
    list(APPEND missing \"\${file}\")
  endif()
endforeach()
list(LENGTH missing count)
if(count GREATER 0)
  list(GET missing 0 first)
  math(EXPR others \"\${count} - 1\")
  message(FATAL_ERROR \"Nothing installed: the build is not complete (\${first} and \${others} \"
    \"more missing); build first: cmake --build ${PROJECT_BINARY_DIR}\")
endif()
")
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
