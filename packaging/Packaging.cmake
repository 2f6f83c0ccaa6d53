# Installation beyond the programs (their install rules are in app/) and the
# Debian package. Included from the top level after app/, so the targets that
# app/ defines are known here.

include(GNUInstallDirs)

set(vesk_packaging_dir ${CMAKE_CURRENT_LIST_DIR})

configure_file(${vesk_packaging_dir}/vesk-drill.1 ${CMAKE_BINARY_DIR}/packaging/vesk-drill.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/vesk-drill.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop entry and its icon start the window program, so they come with it.
if(TARGET veskhandler)
    install(FILES ${vesk_packaging_dir}/veskhandler.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${vesk_packaging_dir}/veskhandler.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(VESK_PACKAGE_MAINTAINER "Vesk File Handler maintainers" CACHE STRING
    "Maintainer field of the Debian package (\"Name <address>\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veskhandler)
set(CPACK_PACKAGE_VENDOR "Vesk File Handler maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Vesk File Handler browses printed-circuit-board layouts kept as PCB FILE 4\n"
    "text files and turns them into NC drill files: the coordinates of every\n"
    "drilled pad and via go into a point file, a sorted file and a final drill\n"
    "file beside the board. It also opens a board in an editor or a print\n"
    "program and cleans the derived files from a directory.\n\n")
if(TARGET veskhandler)
    list(APPEND CPACK_PACKAGE_DESCRIPTION
         "The package holds the window program veskhandler and the command-line\n"
         "converter vesk-drill.")
else()
    list(APPEND CPACK_PACKAGE_DESCRIPTION "The package holds the command-line converter vesk-drill.")
endif()
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VESK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends on the libraries that the programs link, as dpkg-shlibdeps finds
# them, and on what they load at run time without linking it: the window
# program cannot open a window without Qt's platform plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET veskhandler)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()

# "make package_source": the sources without the repository's history and
# without build trees.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build[^/]*/")

include(CPack)
