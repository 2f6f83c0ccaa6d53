# Installation beyond the programs (their install rules are in app/) and the
# Debian package. Included from the top level after app/, so the targets that
# app/ defines are known here.

include(GNUInstallDirs)

set(vesk_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(vesk_packaging_out ${CMAKE_BINARY_DIR}/packaging)
# Debian keeps a package's documents under its own name.
set(vesk_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/veskhandler)

# Debian wants "Name <address>"; the default's .invalid says that no one
# reads it, so set your own before making a package for others.
set(VESK_PACKAGE_MAINTAINER "Vesk File Handler maintainers <maintainers@veskhandler.invalid>"
    CACHE STRING "Maintainer field of the Debian package (\"Name <address>\")")
# Build trees from before the default had an address keep that in their cache.
if(VESK_PACKAGE_MAINTAINER STREQUAL "Vesk File Handler maintainers")
    set_property(CACHE VESK_PACKAGE_MAINTAINER
                 PROPERTY VALUE "Vesk File Handler maintainers <maintainers@veskhandler.invalid>")
endif()

# The manual pages and the changelog are installed gzip-compressed, as Debian
# asks; -n keeps the name and time stamp out, so the same sources give the
# same bytes.
set(vesk_pages vesk-drill.1)
if(TARGET veskhandler)
    list(APPEND vesk_pages veskhandler.1)
endif()
find_program(VESK_GZIP gzip)
set(vesk_compressed)
foreach(file ${vesk_pages} changelog)
    configure_file(${vesk_packaging_dir}/${file} ${vesk_packaging_out}/${file} @ONLY)
    if(VESK_GZIP)
        add_custom_command(OUTPUT ${vesk_packaging_out}/${file}.gz
                           COMMAND ${VESK_GZIP} -9nf -k ${vesk_packaging_out}/${file}
                           DEPENDS ${vesk_packaging_out}/${file} VERBATIM)
        list(APPEND vesk_compressed ${vesk_packaging_out}/${file}.gz)
    endif()
endforeach()
add_custom_target(vesk_packaging_files ALL DEPENDS ${vesk_compressed})
configure_file(${vesk_packaging_dir}/copyright ${vesk_packaging_out}/copyright @ONLY)

set(vesk_suffix "")
if(VESK_GZIP)
    set(vesk_suffix .gz)
endif()
foreach(page ${vesk_pages})
    install(FILES ${vesk_packaging_out}/${page}${vesk_suffix}
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${vesk_packaging_out}/copyright ${vesk_packaging_out}/changelog${vesk_suffix}
        DESTINATION ${vesk_doc_dir})

# The desktop entry and its icon start the window program, so they come with it.
if(TARGET veskhandler)
    install(FILES ${vesk_packaging_dir}/veskhandler.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${vesk_packaging_dir}/veskhandler.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veskhandler)
set(CPACK_PACKAGE_VENDOR "Vesk File Handler maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The package holds either both programs or, built without the window, the
# converter alone; its description says only what it holds.
if(TARGET veskhandler)
    set(CPACK_PACKAGE_DESCRIPTION
        "Vesk File Handler browses printed-circuit-board layouts kept as PCB FILE 4\n"
        "text files and turns them into NC drill files: the coordinates of every\n"
        "drilled pad and via go into a point file, a sorted file and a final drill\n"
        "file beside the board. It also opens a board in an editor or a print\n"
        "program and cleans the derived files from a directory.\n\n"
        "The package holds the window program veskhandler and the command-line\n"
        "converter vesk-drill.")
else()
    set(CPACK_PACKAGE_DESCRIPTION
        "vesk-drill turns printed-circuit-board layouts kept as PCB FILE 4 text\n"
        "files into NC drill files: the coordinates of every drilled pad and via\n"
        "go into a point file, a sorted file and a final drill file beside the\n"
        "board, each replaced whole or not at all.\n\n"
        "The package holds the command-line converter vesk-drill alone.")
endif()
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
# cpack run from the source tree still writes into the build folder.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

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
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build[^/]*/" "/_CPack_Packages/" "[.]deb$")

include(CPack)
