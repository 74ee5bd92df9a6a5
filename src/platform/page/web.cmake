# The web page's platform: no libpng, no SDL, no command line; the captures' own encoders. The page checks its query
# string with the command line's own checks (hypercube_start).

# Emscripten's standard library predates std::source_location: a stand-in when it is missing.
include(CheckIncludeFileCXX)
check_include_file_cxx(source_location HYPERCUBE_HAVE_SOURCE_LOCATION)
if(NOT HYPERCUBE_HAVE_SOURCE_LOCATION)
  target_include_directories(hypercube_flags SYSTEM INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/page/web_compat)
endif()

# ProgramEnd is an exception: the page needs them caught, which Emscripten leaves off by default.
target_compile_options(hypercube_flags INTERFACE -fexceptions)
target_link_options(hypercube_flags INTERFACE -fexceptions)

# The page's glue (a host), and the start's entry for the page.
add_library(hypercube_page STATIC page/web_host.cpp page/page_picture.cpp)
hypercube_wall(hypercube_page FOLDERS platform/page SEES ${page_sees} LIBRARIES)
target_link_libraries(hypercube_page PUBLIC hypercube_keys hypercube_files hypercube_picture
  PRIVATE hypercube_flags)
target_sources(hypercube_start PRIVATE start/web_entry.cpp)
target_link_libraries(hypercube_start PUBLIC hypercube_page)

# The host's glue, and the page's own scripts beside index.html.
set(HYPERCUBE_WEB_JS ${CMAKE_CURRENT_SOURCE_DIR}/page/web_host.js ${PROJECT_SOURCE_DIR}/web/page.js
  ${PROJECT_SOURCE_DIR}/web/choices.js ${PROJECT_SOURCE_DIR}/web/capture.js
  ${PROJECT_SOURCE_DIR}/web/drag.js)
list(TRANSFORM HYPERCUBE_WEB_JS PREPEND --js-library= OUTPUT_VARIABLE web_js_options)
# The calls that wait unwind to the browser and are rewound when their key or timer comes.
target_link_options(hypercube_start INTERFACE
  ${web_js_options}
  -sASYNCIFY=1
  -sASYNCIFY_IMPORTS=hc_show,hc_wait_key,hc_key_ready,hc_wait,hc_wait_restart
  -sASYNCIFY_STACK_SIZE=65536
  # Only code that may be on the stack when the program sleeps is instrumented: by default
  # Asyncify takes every function with an indirect call, a third of the module. What never
  # waits (the presenter, drawing, the captures, the parsers, the standard library, the calls
  # the script makes while the program sleeps) is left out.
  "-sASYNCIFY_REMOVE=@${CMAKE_CURRENT_SOURCE_DIR}/page/never_waits.txt"
  # Size over speed where the program spends no time.
  -Oz
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web)
set_property(TARGET hypercube_start APPEND PROPERTY INTERFACE_LINK_DEPENDS ${HYPERCUBE_WEB_JS})
