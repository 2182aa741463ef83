# The browser build of the game (tools/web/build.sh): game.js and game.wasm in the build
# folder's bin/, loaded by tools/web/index.html. The program's tree (resources, manual,
# the fonts) comes in packages of its own (build.sh) and appears at /kestrune as an
# installed tree, so the player's files go to the data folder the page keeps in IndexedDB.
# The main loop sleeps through ASYNCIFY, so the page stays one ordinary thread.

# ASYNCIFY instruments every function that might be on the stack when the page sleeps or
# switches fibers, and through an indirect call that is nearly every function. These
# never are: they draw, or allocate, and never wait, sleep or run a message loop, so
# they are left as the compiler made them (smaller, and faster where the frame is drawn).
# A name here must never reach os::sleep, a wait or a fiber switch, directly or through
# a virtual call; when one starts to, take it out.
set(KS_WEB_NEVER_SLEEP
  # The new-handler is called through a pointer; the game installs none.
  "operator new*"
  # Spans, edges and texels: pure arithmetic on the surfaces they are given (templates'
  # names begin with their return type).
  "*Rasterizer::*"
  # Per triangle: projection, subdivision hooks, the rasterizer.
  "Renderer3D::drawTriangle*"
  "Renderer3D::subdivideDraw*"
  "Renderer3D::project*"
  # FreeType and libjpeg call back only into the allocator and the game's memory source.
  "FT_*" "ft_*" "tt_*" "TT_*" "ps_*" "sfnt_*" "jpeg_*" "decode_mcu*")
string(REPLACE ";" "\n" ks_never_sleep "${KS_WEB_NEVER_SLEEP}")
# Written only when the list changed; a changed list links the game anew.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/asyncify-never-sleep.txt CONTENT "${ks_never_sleep}\n")
set_property(TARGET game APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/asyncify-never-sleep.txt)

target_link_options(game PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=1048576
  "-sASYNCIFY_REMOVE=@${CMAKE_BINARY_DIR}/asyncify-never-sleep.txt"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ENV,addRunDependency,removeRunDependency)
set_target_properties(game PROPERTIES SUFFIX ".js")
