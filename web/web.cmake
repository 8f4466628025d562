# The browser build (emcmake cmake): the core libraries as they are, the
# browser backend and kachelwerk_web, which the page (web/index.html) loads.
# The default data pack and the glyph atlas come from a desktop build, whose
# program folder KW_NATIVE_BIN names: its make_data_pack and make_font_atlas
# wrote them.
set(KW_NATIVE_BIN "" CACHE PATH "Program folder of a desktop build that holds the data pack and glyphs.atlas")
if(NOT EXISTS "${KW_NATIVE_BIN}/glyphs.atlas")
  message(FATAL_ERROR "KW_NATIVE_BIN (${KW_NATIVE_BIN}) holds no glyphs.atlas: build the desktop first")
endif()

# Exceptions carry the program's end (ProgramEnded) out of a frame.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

kw_layer(web platform/web USES kw_platform SEES ${KW_PLATFORM} platform/sdl platform/web)

add_executable(kachelwerk_web apps/kachelwerk_web.cpp)
target_link_libraries(kachelwerk_web PRIVATE kw_core kw_web)
# SHELL: keeps CMake from folding the repeated --preload-file together.
set(KW_WEB_PRELOAD "SHELL:--preload-file ${KW_NATIVE_BIN}/glyphs.atlas@/engine/glyphs.atlas")
foreach(folder GUI Maps Objekte Sprites Tiles)
  list(APPEND KW_WEB_PRELOAD "SHELL:--preload-file ${KW_NATIVE_BIN}/${folder}@/pack/${folder}")
endforeach()
target_link_options(kachelwerk_web PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sEXPORTED_FUNCTIONS=_main,_kw_play_pack,_kw_allow_frames,_kw_frames_run,_kw_frame_work_ms,_kw_running
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,addRunDependency,removeRunDependency
  # The player's folder kept in the browser's storage (page.js mounts it).
  -lidbfs.js
  -sEXIT_RUNTIME=0
  ${KW_WEB_PRELOAD})
set_target_properties(kachelwerk_web PROPERTIES SUFFIX ".js")
