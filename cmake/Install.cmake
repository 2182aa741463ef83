# Install rules and the Debian package. `cmake --install` (DESTDIR and the prefix
# honoured) lays the runnable tree read-only under <prefix>/lib/kestrune/ with the marker
# that tells the game it runs installed (its player's files then go to the data folder),
# the launcher <prefix>/bin/kestrune, and what a desktop expects: desktop entry, hicolor
# icons drawn by the content generator, AppStream data, manual page, copyright.
# `make package` runs CPack's DEB generator (dependencies found by dpkg-shlibdeps).
set(KS_TREE lib/kestrune)
set(KS_APP_ID org.kestrune.Kestrune)
set(KS_INSTALL_SOURCES ${PROJECT_SOURCE_DIR}/tools/install)
set(KS_VERSION 1.0.0)

install(TARGETS game kestrune-ctl RUNTIME DESTINATION ${KS_TREE}/bin)
# The build folder is also where a developer plays: their score list, their changed
# templates' save temporaries and extracted copies never ship.
install(DIRECTORY ${KS_RESOURCES_DIR}/ DESTINATION ${KS_TREE}/resources
  PATTERN "KS.racescore.txt" EXCLUDE
  PATTERN "*.~save*" EXCLUDE
  PATTERN "Brindle.tmp" EXCLUDE)
install(DIRECTORY ${KS_MANUAL_DIR}/ DESTINATION ${KS_TREE}/manual)

# Written to a folder of its own: beside the build's bin/ it would make the build folder
# itself look installed, and every test and `make run` would write into the player's
# data folder instead of the build tree.
set(KS_MARKER ${CMAKE_BINARY_DIR}/install-marker/kestrune-installed)
file(WRITE ${KS_MARKER}
  "This tree is an installed Kestrune: it is never written. The player's files live in\n"
  "$XDG_DATA_HOME/kestrune/ (else ~/.local/share/kestrune/), mirroring resources/.\n")
install(FILES ${KS_MARKER} DESTINATION ${KS_TREE})

install(PROGRAMS ${KS_INSTALL_SOURCES}/kestrune DESTINATION bin)
# Debian's games live in games/; a link there names the same launcher.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/games-link)
file(CREATE_LINK ../bin/kestrune ${CMAKE_BINARY_DIR}/games-link/kestrune SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/games-link/kestrune DESTINATION games)
install(FILES ${KS_INSTALL_SOURCES}/${KS_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${KS_INSTALL_SOURCES}/${KS_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${CMAKE_BINARY_DIR}/desktop/icons DESTINATION share)

# Debian wants manual pages and changelogs compressed without time stamps.
set(KS_MAN_GZ ${CMAKE_BINARY_DIR}/kestrune.6.gz)
set(KS_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${KS_MAN_GZ}
  COMMAND sh -c "gzip -9n -c '${KS_INSTALL_SOURCES}/kestrune.6' > '${KS_MAN_GZ}'"
  DEPENDS ${KS_INSTALL_SOURCES}/kestrune.6 VERBATIM)
add_custom_command(OUTPUT ${KS_CHANGELOG_GZ}
  COMMAND sh -c "gzip -9n -c '${KS_INSTALL_SOURCES}/changelog' > '${KS_CHANGELOG_GZ}'"
  DEPENDS ${KS_INSTALL_SOURCES}/changelog VERBATIM)
add_custom_target(install-files ALL DEPENDS ${KS_MAN_GZ} ${KS_CHANGELOG_GZ})
install(FILES ${KS_MAN_GZ} DESTINATION share/man/man6)
install(FILES ${KS_INSTALL_SOURCES}/copyright ${KS_CHANGELOG_GZ} DESTINATION share/doc/kestrune)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${KS_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrune developers")
set(CPACK_PACKAGE_CONTACT "Kestrune developers <kestrune@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D winter racing game")
set(CPACK_PACKAGE_DESCRIPTION
  "Race snow racers against the clock on eight winter tracks. Pick a racer and\na track, drive two laps through the checkpoints of a software-rendered winter\nworld and find your time on the score board. Menus work with keyboard, mouse\nand gamepad; tracker music and sound effects are mixed in software.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts are opened by file at run time and SDL is loaded when a window is wanted, so no
# shared library of the game names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libsdl2-2.0-0 (>= ${SDL2_VERSION})")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
