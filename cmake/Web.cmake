# The browser build: emscripten's own libraries only (its ports download and cannot be used), and the
# header-only libraries the core needs, taken from the host's Debian packages through a folder of their own so
# that no other host header is seen.
set(CW_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${CW_HOST_HEADERS})
foreach(dir nlohmann glm stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run tools/install-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${CW_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CW_HOST_HEADERS})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${CW_HOST_HEADERS})
add_library(cw_stb INTERFACE IMPORTED)
target_include_directories(cw_stb SYSTEM INTERFACE ${CW_HOST_HEADERS}/stb)

# Files the page loads: configured values, sounds, textures and fonts, made by the desktop tools.
set(CW_WEB_ASSETS "" CACHE PATH "Folder whose contents the page preloads (data/, sounds/, fonts/, textures.pack)")

# The core reports bad input by exceptions it catches (the JSON reader's among them): they must work.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
