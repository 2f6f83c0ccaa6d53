# minizip, through which the fab package's zip is written, as the target
# vesk::minizip (with zlib, which it deflates through). On Debian it is
# libminizip-dev (scripts/setup installs it), linked as a shared library.
# Where the system has no minizip to link, as for the mingw-w64 cross build,
# VESK_MINIZIP_SOURCE_DIR names a folder of minizip's own sources (zip.c,
# zip.h, ioapi.c, ioapi.h; scripts/windows takes them from the Debian source
# package that libminizip-dev is built from), built here as a static library.
set(VESK_MINIZIP_SOURCE_DIR "" CACHE PATH
    "A folder of minizip's sources to build it from, instead of the system's libminizip")
find_package(ZLIB REQUIRED)

if(VESK_MINIZIP_SOURCE_DIR)
    foreach(file zip.c zip.h ioapi.c ioapi.h)
        if(NOT EXISTS ${VESK_MINIZIP_SOURCE_DIR}/${file})
            message(FATAL_ERROR "VESK_MINIZIP_SOURCE_DIR: ${VESK_MINIZIP_SOURCE_DIR} has no ${file}")
        endif()
    endforeach()
    enable_language(C)
    # The headers where Debian installs them, so that the code includes
    # <minizip/zip.h> whichever minizip it is built with.
    set(vesk_minizip_include ${CMAKE_BINARY_DIR}/minizip/include)
    foreach(header zip.h ioapi.h)
        configure_file(${VESK_MINIZIP_SOURCE_DIR}/${header}
                       ${vesk_minizip_include}/minizip/${header} COPYONLY)
    endforeach()
    add_library(vesk_minizip STATIC ${VESK_MINIZIP_SOURCE_DIR}/zip.c
                                    ${VESK_MINIZIP_SOURCE_DIR}/ioapi.c)
    # minizip's own code, as it is: not held to the project's warnings. The
    # archive is never encrypted, so its code for that (whose CRC table type
    # mingw-w64 warns of) is left out; that changes no byte written.
    set_target_properties(vesk_minizip PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
    target_compile_definitions(vesk_minizip PRIVATE NOCRYPT)
    target_include_directories(vesk_minizip SYSTEM INTERFACE ${vesk_minizip_include})
    target_link_libraries(vesk_minizip PUBLIC ZLIB::ZLIB)
    add_library(vesk::minizip ALIAS vesk_minizip)
    return()
endif()

find_path(VESK_MINIZIP_INCLUDE_DIR minizip/zip.h)
find_library(VESK_MINIZIP_LIBRARY minizip)
if(NOT VESK_MINIZIP_INCLUDE_DIR OR NOT VESK_MINIZIP_LIBRARY)
    message(FATAL_ERROR "minizip is missing: install libminizip-dev (scripts/setup does), "
                        "or name a folder of its sources with -DVESK_MINIZIP_SOURCE_DIR=")
endif()
add_library(vesk::minizip UNKNOWN IMPORTED GLOBAL)
set_target_properties(vesk::minizip PROPERTIES
    IMPORTED_LOCATION ${VESK_MINIZIP_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${VESK_MINIZIP_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
