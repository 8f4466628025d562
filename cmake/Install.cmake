# make install and make package: the programs and the default pack in
# lib/kachelwerk (the game reads its data from beside its real executable),
# links to the programs in bin, the desktop entry, the icon and the man pages.
#
#   PREFIX/lib/kachelwerk/      kachelwerk kachelwerk-edit kachelwerk-sim
#                               [kachelwerk-pack] and the pack's folders
#   PREFIX/bin/                 a relative link to each program
#   PREFIX/share/applications/  kachelwerk.desktop
#   PREFIX/share/icons/hicolor/ 48x48 and 256x256 apps/kachelwerk.png
#   PREFIX/share/man/man6/      one page for each program

set(KW_PROGRAMS kachelwerk kachelwerk-edit kachelwerk-sim)
if(TARGET kachelwerk-pack)
  list(APPEND KW_PROGRAMS kachelwerk-pack)
endif()
set(KW_PROGRAM_FOLDER lib/kachelwerk)

install(TARGETS ${KW_PROGRAMS} RUNTIME DESTINATION ${KW_PROGRAM_FOLDER})

# The installed pack is always the default one, written afresh into a folder
# of its own: files changed by hand in build/bin stay out of the package.
set(KW_INSTALL_PACK ${CMAKE_BINARY_DIR}/install-pack)
add_custom_command(OUTPUT ${KW_INSTALL_PACK}.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KW_INSTALL_PACK}
  COMMAND make_data_pack ${KW_INSTALL_PACK}
  COMMAND ${CMAKE_COMMAND} -E touch ${KW_INSTALL_PACK}.stamp
  DEPENDS make_data_pack
  COMMENT "Writing the default data pack to be installed")
add_custom_target(install_pack ALL DEPENDS ${KW_INSTALL_PACK}.stamp)
install(DIRECTORY ${KW_INSTALL_PACK}/ DESTINATION ${KW_PROGRAM_FOLDER} PATTERN data_pack.manifest EXCLUDE)

# The links are made here and installed as links (relative, so they hold in
# any prefix and in the package's staging folder).
set(KW_LINKS ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${KW_LINKS})
foreach(program ${KW_PROGRAMS})
  file(CREATE_LINK ../${KW_PROGRAM_FOLDER}/${program} ${KW_LINKS}/${program} SYMBOLIC)
  install(FILES ${KW_LINKS}/${program} DESTINATION bin)
endforeach()

# The icon: a little town of the pack's own tile pictures.
add_executable(make_icon tools/make_icon.cpp)
target_link_libraries(make_icon PRIVATE kw_data_pack)
set(KW_ICONS ${CMAKE_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${KW_ICONS}/48x48/apps/kachelwerk.png ${KW_ICONS}/256x256/apps/kachelwerk.png
  COMMAND make_icon ${KW_ICONS}
  DEPENDS make_icon
  COMMENT "Drawing the desktop icon")
add_custom_target(icon ALL DEPENDS ${KW_ICONS}/48x48/apps/kachelwerk.png ${KW_ICONS}/256x256/apps/kachelwerk.png)
install(DIRECTORY ${KW_ICONS}/ DESTINATION share/icons/hicolor)
install(FILES packaging/kachelwerk.desktop DESTINATION share/applications)

# Man pages, compressed as Debian keeps them.
find_program(KW_GZIP gzip REQUIRED)
foreach(program ${KW_PROGRAMS})
  set(page ${CMAKE_SOURCE_DIR}/packaging/man/${program}.6)
  if(NOT EXISTS ${page})
    message(WARNING "${program} has no man page: write packaging/man/${program}.6")
    continue()
  endif()
  set(packed ${CMAKE_BINARY_DIR}/man/${program}.6.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${KW_GZIP} -9 -n -c ${page} > ${packed}
    DEPENDS ${page}
    COMMENT "Compressing the man page of ${program}")
  list(APPEND KW_MAN_PAGES ${packed})
  install(FILES ${packed} DESTINATION share/man/man6)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${KW_MAN_PAGES})

# The Debian package (make package): exactly the libraries the programs link,
# and the fonts the game looks for.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kachelwerk)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "Kachelwerk <kachelwerk@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small real-time isometric tile game")
set(CPACK_PACKAGE_DESCRIPTION "A map of diamond tiles with edge scrolling, units walking tile by tile\nalong grid paths, buildings rising for their build time, production\nqueues, a minimap and a build menu; with its map editor and a headless\nrunner for scripted sessions.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libgcc-s1, libstdc++6, libsdl2-2.0-0, libsdl2-ttf-2.0-0, libfontconfig1, libx11-6, libxext6, fonts-liberation")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
