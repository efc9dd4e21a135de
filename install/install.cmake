# Installation: the executable and its maps share one directory, because the game looks for
# the maps beside itself; bin/brakmoor is a symlink into it. Included by src/flow.
set(BRAKMOOR_INSTALL_DIR lib/brakmoor)

install(TARGETS brakmoor RUNTIME DESTINATION ${BRAKMOOR_INSTALL_DIR})

# A relative link, so the installed tree can be moved or packaged (DESTDIR) as a whole.
install(CODE "
  set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin_dir}\")
  file(REMOVE \"\${bin_dir}/brakmoor\")
  message(STATUS \"Installing: \${bin_dir}/brakmoor -> ../${BRAKMOOR_INSTALL_DIR}/brakmoor\")
  file(CREATE_LINK \"../${BRAKMOOR_INSTALL_DIR}/brakmoor\" \"\${bin_dir}/brakmoor\" SYMBOLIC)
")

# The menu entry starts the game by its full path, so the prefix need not be on PATH. The
# path is filled in when installing, where the prefix given to --install is known.
install(CODE "
  set(BRAKMOOR_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/brakmoor\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/brakmoor.desktop.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/brakmoor.desktop\" @ONLY)
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brakmoor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon is the green tank as it is drawn in the game. 50x50 is not one of hicolor's
# listed sizes, so the same file also goes to pixmaps, where menus look last.
set(BRAKMOOR_ICON ${PROJECT_SOURCE_DIR}/src/assets/green.png)
install(FILES ${BRAKMOOR_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/50x50/apps
        RENAME brakmoor.png)
install(FILES ${BRAKMOOR_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME brakmoor.png)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/brakmoor.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
