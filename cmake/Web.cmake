# The browser build of the game (tools/web/build.sh): game.js and game.wasm in the build
# folder's bin/, loaded by tools/web/index.html. The program's tree (resources, manual,
# the fonts) comes in packages of its own (build.sh) and appears at /kestrune as an
# installed tree, so the player's files go to the data folder the page keeps in IndexedDB.
# The main loop sleeps through ASYNCIFY, so the page stays one ordinary thread.
target_link_options(game PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=1048576
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ENV,addRunDependency,removeRunDependency)
set_target_properties(game PROPERTIES SUFFIX ".js")
