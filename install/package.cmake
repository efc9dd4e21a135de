# The Debian package (scripts/package runs cpack on a build configured for Debian's games
# layout) and the files a distribution expects beside the game: the copyright, a changelog and
# the AppStream metainfo that software centres list. Included by the top-level CMakeLists.

# The project has no web home yet. brakmoor.invalid is the placeholder its history already
# uses; with a real domain here, the maintainer address, the metainfo's id and its screenshot
# addresses follow.
set(BRAKMOOR_DOMAIN brakmoor.invalid)
set(BRAKMOOR_MAINTAINER "Brakmoor team <dev@${BRAKMOOR_DOMAIN}>")
set(BRAKMOOR_SUMMARY "tank duel for two players at one keyboard")
string(REPLACE "." ";" domain_parts ${BRAKMOOR_DOMAIN})
list(REVERSE domain_parts)
list(JOIN domain_parts "." reversed_domain)
set(BRAKMOOR_APPSTREAM_ID ${reversed_domain}.brakmoor)
# The README's pictures, where the project publishes its docs/ directory.
set(BRAKMOOR_SCREENSHOT_URL https://${BRAKMOOR_DOMAIN}/docs)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/brakmoor)
set(staged ${CMAKE_CURRENT_BINARY_DIR}/package)

# A Debian changelog of the release this tree builds; its date in the mail format Debian uses.
execute_process(COMMAND date -R -u -d "${BRAKMOOR_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE BRAKMOOR_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(install/changelog.in ${staged}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${staged}/changelog COMMAND_ERROR_IS_FATAL ANY)
configure_file(install/copyright.in ${staged}/copyright @ONLY)
install(FILES ${staged}/changelog.gz ${staged}/copyright DESTINATION ${doc_dir})

# The maps stay read-only as every install leaves them (the game only reads them); the override
# says so to lintian, which expects 0644.
install(FILES install/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME brakmoor)

configure_file(install/brakmoor.metainfo.xml.in ${staged}/${BRAKMOOR_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${staged}/${BRAKMOOR_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brakmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${BRAKMOOR_SUMMARY})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BRAKMOOR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the executable links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A green tank and a red tank start on opposite sides of an arena of stone
blocks. Each tank turns in 45 degree steps, drives, and fires one bullet at a
time, only while it drives. Bullets bounce off the stone blocks. Each tank has
five lives; the first tank without lives loses.
.
Both players share one keyboard, or play on two machines over the network
(brakmoor --host, brakmoor --join=HOST). The game offers three arenas and plays
in a window or full screen.")
include(CPack)
