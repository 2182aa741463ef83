# The libraries the game links, found once for the game's build and for the fuzz build.
find_package(PkgConfig REQUIRED)
# Without SDL (the armel cross build) the platform layer has only its headless backend.
option(KS_WITH_SDL "Build the SDL backend (off: headless only)" ON)
if(KS_WITH_SDL)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)
