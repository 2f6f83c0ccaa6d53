# The hardening Debian asks of packaged programs, on every optimised Linux
# build (the Debian package is made from the build tree as it is): position
# independent executables, the whole relocation table read-only before the
# program starts (bindnow), and the checked forms of the C library's string
# and memory functions (fortify). The sanitizer and fuzzing builds keep their
# own instrumentation instead.
option(VESK_HARDENING "Build with the hardening flags of Debian's packages" ON)

set(VESK_HARDENED OFF)
if(VESK_HARDENING AND NOT VESK_SANITIZE AND NOT VESK_FUZZ
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT MSVC)
    set(VESK_HARDENED ON)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # Fortify needs the optimiser; a Debug build would only warn.
    add_compile_options(-fstack-protector-strong
                        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
