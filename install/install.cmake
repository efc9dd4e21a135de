# Installation: the executable and its maps share one directory (BRAKMOOR_INSTALL_DIR), because
# the game looks for the maps beside itself; BRAKMOOR_LINK_DIR/brakmoor is a symlink into it.
# Included by src/flow; the maps' own rule is in maps/.

install(TARGETS brakmoor RUNTIME DESTINATION ${BRAKMOOR_INSTALL_DIR})

# A relative link, so the installed tree can be moved or packaged (DESTDIR) as a whole.
cmake_path(RELATIVE_PATH BRAKMOOR_INSTALL_DIR BASE_DIRECTORY ${BRAKMOOR_LINK_DIR}
           OUTPUT_VARIABLE link_target)
install(CODE "
  set(link_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${BRAKMOOR_LINK_DIR}\")
  file(MAKE_DIRECTORY \"\${link_dir}\")
  file(REMOVE \"\${link_dir}/brakmoor\")
  message(STATUS \"Installing: \${link_dir}/brakmoor -> ${link_target}/brakmoor\")
  file(CREATE_LINK \"${link_target}/brakmoor\" \"\${link_dir}/brakmoor\" SYMBOLIC)
")

# The menu entry starts the game by its full path, so the prefix need not be on PATH, and the
# man page names the maps' directory. Both are filled in when installing, where the prefix
# given to --install is known; the man page is compressed as Debian's man pages are.
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(BRAKMOOR_RELEASE_DATE \"${BRAKMOOR_RELEASE_DATE}\")
  set(BRAKMOOR_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${BRAKMOOR_LINK_DIR}/brakmoor\")
  set(BRAKMOOR_MAPS_DIR \"\${CMAKE_INSTALL_PREFIX}/${BRAKMOOR_INSTALL_DIR}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/brakmoor.desktop.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/brakmoor.desktop\" @ONLY)
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/brakmoor.6.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/brakmoor.6\" @ONLY)
  execute_process(COMMAND gzip -9nf \"${CMAKE_CURRENT_BINARY_DIR}/brakmoor.6\"
                  COMMAND_ERROR_IS_FATAL ANY)
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brakmoor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brakmoor.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The replay files' type, which shared-mime-info's trigger adds to the MIME database, so a
# file manager opens a replay in the game (the menu entry's MimeType).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/brakmoor-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME brakmoor.xml)

# The icon is the green tank as it is drawn in the game. 50x50 is not one of hicolor's
# listed sizes, so the same file also goes to pixmaps, where menus look last.
set(BRAKMOOR_ICON ${PROJECT_SOURCE_DIR}/src/assets/green.png)
install(FILES ${BRAKMOOR_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/50x50/apps
        RENAME brakmoor.png)
install(FILES ${BRAKMOOR_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME brakmoor.png)
