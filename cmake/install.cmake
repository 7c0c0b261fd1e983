# Installation: the programs, the desktop entry with the codeplug file type,
# the icons, the AppStream metadata and the manual pages; and the .deb that
# CPack builds from them.
include(GNUInstallDirs)

set(HALVERNP_MAINTAINER "halvernp developers <halvernp@users.noreply.github.com>"
    CACHE STRING "Maintainer of the .deb package and its changelog")
set(HALVERNP_HOMEPAGE "https://github.com/halvernp/halvernp"
    CACHE STRING "Home page named by the package and the AppStream metadata")
# AppStream takes screenshots by URL only: the pictures of docs/screenshots as
# the release's tag publishes them.
set(HALVERNP_SCREENSHOT_URL
    "https://raw.githubusercontent.com/halvernp/halvernp/v${PROJECT_VERSION}/docs/screenshots"
    CACHE STRING "Where the AppStream metadata finds the screenshots of this version")
# The date of this version's release, for the AppStream release entry and the
# Debian changelog; fixed so that the build is reproducible.
set(HALVERNP_RELEASE_DATE "2026-12-13")
set(HALVERNP_CHANGELOG_DATE "Sun, 13 Dec 2026 00:00:00 +0000")

set(HALVERNP_DATA ${CMAKE_SOURCE_DIR}/data)
set(HALVERNP_GENERATED ${CMAKE_BINARY_DIR}/dist)

# Files installed compressed: gzip -9n, no name or time stamp inside.
set(HALVERNP_GZIPPED)
function(halvernp_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9n -c ${source} > ${output}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND HALVERNP_GZIPPED ${output})
    set(HALVERNP_GZIPPED ${HALVERNP_GZIPPED} PARENT_SCOPE)
endfunction()

set(VERSION ${PROJECT_VERSION})
foreach(page halvernp-cli halvernp)
    configure_file(${CMAKE_SOURCE_DIR}/man/${page}.1 ${HALVERNP_GENERATED}/${page}.1 @ONLY)
    halvernp_gzip(${HALVERNP_GENERATED}/${page}.1 ${HALVERNP_GENERATED}/${page}.1.gz)
endforeach()
configure_file(${HALVERNP_DATA}/changelog.Debian.in ${HALVERNP_GENERATED}/changelog.Debian @ONLY)
halvernp_gzip(${HALVERNP_GENERATED}/changelog.Debian ${HALVERNP_GENERATED}/changelog.Debian.gz)
add_custom_target(halvernp_dist_files ALL DEPENDS ${HALVERNP_GZIPPED})

install(TARGETS halvernp-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${HALVERNP_GENERATED}/halvernp-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${HALVERNP_DATA}/copyright ${HALVERNP_GENERATED}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TARGET halvernp)
    install(TARGETS halvernp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${HALVERNP_GENERATED}/halvernp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${HALVERNP_DATA}/${HALVERNP_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${HALVERNP_DATA}/${HALVERNP_APP_ID}.mime.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${HALVERNP_APP_ID}.xml)
    configure_file(${HALVERNP_DATA}/${HALVERNP_APP_ID}.metainfo.xml.in
                   ${HALVERNP_GENERATED}/${HALVERNP_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${HALVERNP_GENERATED}/${HALVERNP_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${HALVERNP_ICON_SVG}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size ${HALVERNP_ICON_SIZES})
        install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${HALVERNP_APP_ID}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()

# The .deb for Debian 12. dpkg-shlibdeps computes the libraries it depends
# on; the Qt platform plugins the window needs to draw anything are loaded at
# run time, so no library names them and they are listed here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvernp)
set(CPACK_PACKAGE_VENDOR "the halvernp developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programming tool for Halvern POCSAG pagers")
# The long description: CPack puts the summary before it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "halvernp reads the configuration memory (the codeplug) of a Halvern POCSAG
pager through the programming cable on a serial port, shows it on two option
pages, checks every value typed and writes it back. Codeplugs are kept in
S-record files, so that one configuration can program many pagers.

The package holds the desktop window, halvernp, and halvernp-cli for
scripts and production runs, with a virtual pager to try both without
hardware.")
# The first packaging of this version; its changelog is changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HALVERNP_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${HALVERNP_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET halvernp)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# cmake --install into a folder, the .deb, and the checks of both.
if(HALVERNP_INSTALL_TEST AND TARGET halvernp)
    add_test(NAME install_and_package
             COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check_install.sh ${CMAKE_BINARY_DIR}
                     ${HALVERNP_APP_ID} ${PROJECT_VERSION})
    set_tests_properties(install_and_package PROPERTIES TIMEOUT 300)
endif()
