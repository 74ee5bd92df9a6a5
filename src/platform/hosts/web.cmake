# The web page's platform: no libpng, no SDL, no command line; the captures' own encoders. The page checks its query
# string with the command line's own checks (hypercube_start_core).

# Emscripten's standard library predates std::source_location: a stand-in when it is missing.
include(CheckIncludeFileCXX)
check_include_file_cxx(source_location HYPERCUBE_HAVE_SOURCE_LOCATION)
if(NOT HYPERCUBE_HAVE_SOURCE_LOCATION)
  target_include_directories(hypercube_flags SYSTEM INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/hosts/web_compat)
endif()

# ProgramEnd is an exception: the page needs them caught, which Emscripten leaves off by default.
target_compile_options(hypercube_flags INTERFACE -fexceptions)
target_link_options(hypercube_flags INTERFACE -fexceptions)

# The page's glue (a host) and its start-up, each behind its room's wall.
add_library(hypercube_web_host STATIC hosts/web_host.cpp)
hypercube_wall(hypercube_web_host FOLDERS platform/hosts SEES ${hosts_sees} LIBRARIES)
target_link_libraries(hypercube_web_host PUBLIC hypercube_host_keys hypercube_start_core
  hypercube_files hypercube_presenter_c PRIVATE hypercube_flags)
add_library(hypercube_platform_web STATIC start/web_entry.cpp)
hypercube_wall(hypercube_platform_web FOLDERS platform/start SEES ${start_sees} LIBRARIES)
target_link_libraries(hypercube_platform_web PUBLIC hypercube_web_host hypercube_start_core
  hypercube_pc PRIVATE hypercube_flags)

# The host's glue, and the page's own scripts beside index.html.
set(HYPERCUBE_WEB_JS ${CMAKE_CURRENT_SOURCE_DIR}/hosts/web_host.js ${PROJECT_SOURCE_DIR}/web/page.js
  ${PROJECT_SOURCE_DIR}/web/choices.js ${PROJECT_SOURCE_DIR}/web/capture.js
  ${PROJECT_SOURCE_DIR}/web/drag.js)
list(TRANSFORM HYPERCUBE_WEB_JS PREPEND --js-library= OUTPUT_VARIABLE web_js_options)
# The calls that wait unwind to the browser and are rewound when their key or timer comes.
target_link_options(hypercube_platform_web INTERFACE
  ${web_js_options}
  -sASYNCIFY=1
  -sASYNCIFY_IMPORTS=hc_show,hc_wait_key,hc_key_ready,hc_wait,hc_wait_restart
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  # Nothing in C++ calls the presenter's C calls: the page's script does.
  LINKER:--undefined=hc_presenter_present)
set_property(TARGET hypercube_platform_web APPEND PROPERTY INTERFACE_LINK_DEPENDS ${HYPERCUBE_WEB_JS})
