# The game page: cryptwake.js and cryptwake.wasm with the files it preloads, written into CW_WEB_OUT.
set(CW_WEB_OUT "${CMAKE_BINARY_DIR}/out" CACHE PATH "Folder the page is written to")
add_executable(cryptwake ${CMAKE_SOURCE_DIR}/src/app/WebMain.cpp ${CMAKE_SOURCE_DIR}/src/app/GameOptions.cpp
                         ${CMAKE_SOURCE_DIR}/src/app/GameScreen.cpp ${CMAKE_SOURCE_DIR}/src/app/BenchPlayer.cpp)
target_link_libraries(cryptwake PRIVATE cw_web cw_sim cw_net)
target_compile_definitions(cryptwake PRIVATE CW_SOUND_DIR="/sounds" CW_TEXTURE_PACK="/textures.pack")
cw_target_defaults(cryptwake)
set_target_properties(cryptwake PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CW_WEB_OUT} SUFFIX ".js")
# SHELL: keeps CMake from folding the repeated --preload-file into one.
target_link_options(cryptwake PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sFETCH=1 -sEXIT_RUNTIME=0 -sENVIRONMENT=web -sMODULARIZE=0 -sINVOKE_RUN=1
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_CryptwakeTestState,_CryptwakeCellPoint,_CryptwakeSyncStorage,_CryptwakeButtonRect
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  -lidbfs.js
  "SHELL:--preload-file ${CW_WEB_ASSETS}/data@/data"
  "SHELL:--preload-file ${CW_WEB_ASSETS}/sounds@/sounds"
  "SHELL:--preload-file ${CW_WEB_ASSETS}/fonts/truetype@/usr/share/fonts/truetype/noto"
  "SHELL:--preload-file ${CW_WEB_ASSETS}/fonts/opentype@/usr/share/fonts/opentype/noto"
  "SHELL:--preload-file ${CW_WEB_ASSETS}/textures.pack@/textures.pack")
