# The browser build (emscripten): Bullet, SDL2 and SQLite come from the folder scripts/web
# builds them into (SOMERSAULT_WEB_DEPS); the header-only libraries come from Debian's
# packages, through a folder of links to their own header folders. /usr/include itself must
# never be on the include path: its C library headers are not the browser's.

if(NOT SOMERSAULT_WEB_DEPS)
  message(FATAL_ERROR "The browser build needs -DSOMERSAULT_WEB_DEPS=<folder>: build it with scripts/web")
endif()

# A JSON parse error is an exception; without these it would abort the page.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# EM_ASM blocks name their arguments $0, $1.
add_compile_options(-Wno-dollar-in-identifier-extension)

set(web_headers ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_headers})
foreach(dir nlohmann spdlog fmt stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: scripts/setup installs it")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
endforeach()

add_library(somersault_web_json INTERFACE)
target_include_directories(somersault_web_json SYSTEM INTERFACE ${web_headers})
add_library(nlohmann_json::nlohmann_json ALIAS somersault_web_json)

add_library(somersault_web_spdlog INTERFACE)
target_include_directories(somersault_web_spdlog SYSTEM INTERFACE ${web_headers})
target_compile_definitions(somersault_web_spdlog INTERFACE SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
add_library(spdlog::spdlog ALIAS somersault_web_spdlog)

set(STB_INCLUDE_DIR ${web_headers}/stb)

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION ${SOMERSAULT_WEB_DEPS}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${SOMERSAULT_WEB_DEPS}/include)

find_package(SDL2 REQUIRED CONFIG PATHS ${SOMERSAULT_WEB_DEPS} NO_DEFAULT_PATH)
if(NOT TARGET SDL2::SDL2 AND TARGET SDL2::SDL2-static)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

# The page: index.html beside somersault.js, .wasm and .data (assets and fonts preloaded into
# the page's file system at the paths the desktop build reads them from).
function(somersault_web_page target)
  set(web ${CMAKE_SOURCE_DIR}/src/platform/web)
  set(fonts /usr/share/fonts/truetype/dejavu)
  target_link_options(${target} PRIVATE
    -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sINVOKE_RUN=0
    "-sEXPORTED_RUNTIME_METHODS=['callMain','ccall','UTF8ToString','FS']"
    "SHELL:--js-library ${web}/sdl_audio.js"
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=somersault_sdl_audio
    -lidbfs.js
    "SHELL:--pre-js ${web}/page.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
    "SHELL:--preload-file ${fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/page.js ${web}/index.html ${web}/sdl_audio.js)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/index.html $<TARGET_FILE_DIR:${target}>/index.html)
endfunction()
