# Installing the program for a desktop, and the .deb made from that installation.
#
#   bin/kelvora                                  launcher: the user's copy of the collection
#   bin/jetsql                                   prints the tables of any Jet 4.0 file
#   libexec/kelvora/kelvora                      the program itself
#   share/kelvora/shipped/kelvora.mdb            the collection as shipped, read-only
#   share/applications/kelvora.desktop
#   share/metainfo/example.morvandel.kelvora.metainfo.xml
#   share/icons/hicolor/{16x16..256x256,scalable}/apps/kelvora.{png,svg}
#   share/man/man1/{kelvora,jetsql}.1.gz
#   share/doc/kelvora/{copyright,changelog.gz}
#
# The launcher finds the other files relative to itself, so `cmake --install --prefix` may
# place the tree anywhere. The reader's own copy of the collection is
# $XDG_DATA_HOME/kelvora/kelvora.mdb; the shipped one sits in a folder named otherwise, so that
# with the prefix ~/.local the two are still different files and an install never overwrites
# the reader's edits.
if(NOT TARGET kelvora)
    return()
endif()

include(GNUInstallDirs)

# The program links system libraries only: no run path of its own once installed.
set_target_properties(kelvora PROPERTIES INSTALL_RPATH "")

set(KELVORA_LIBEXEC_REL ${CMAKE_INSTALL_LIBEXECDIR}/kelvora)
set(KELVORA_DATA_REL ${CMAKE_INSTALL_DATADIR}/kelvora/shipped)
configure_file(${CMAKE_SOURCE_DIR}/packaging/kelvora-launcher.sh.in
               ${CMAKE_BINARY_DIR}/packaging/kelvora @ONLY)

install(TARGETS kelvora RUNTIME DESTINATION ${KELVORA_LIBEXEC_REL})
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/kelvora DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET jetsql)
    install(TARGETS jetsql RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# A stripped install (the package) also drops the compiler's .comment notes, as Debian's own
# packages do.
if(CMAKE_OBJCOPY)
    set(kelvora_binaries "${KELVORA_LIBEXEC_REL}/kelvora")
    if(TARGET jetsql)
        list(APPEND kelvora_binaries "${CMAKE_INSTALL_BINDIR}/jetsql")
    endif()
    foreach(binary ${kelvora_binaries})
        install(CODE "
            if(CMAKE_INSTALL_DO_STRIP)
                execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${binary}\")
            endif()")
    endforeach()
endif()
install(FILES ${KELVORA_MDB} DESTINATION ${KELVORA_DATA_REL})
# Installed straight into a prefix (~/.local), the shipped collection is the user's own file:
# read-only, so that nothing edits it in place when no copy of the user's can be made. A staged
# install (DESTDIR, as the package is made) goes to a tree owned by root and keeps 0644.
string(CONFIGURE [[
    if("$ENV{DESTDIR}" STREQUAL "")
        file(CHMOD "${CMAKE_INSTALL_PREFIX}/@KELVORA_DATA_REL@/kelvora.mdb"
             PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
    endif()
]] kelvora_read_only_code @ONLY)
install(CODE "${kelvora_read_only_code}")

install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelvora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/example.morvandel.kelvora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/kelvora-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kelvora.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/kelvora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog, compressed as Debian keeps them (no name or time stamp in the
# gzip header, so the package builds the same twice).
find_program(KELVORA_GZIP gzip REQUIRED)
set(kelvora_compressed)
foreach(source man/kelvora.1 man/jetsql.1 changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(
        OUTPUT ${compressed}
        COMMAND ${KELVORA_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/${source} > ${compressed}
        DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${source}
        COMMENT "Compressing ${name}")
    list(APPEND kelvora_compressed ${compressed})
endforeach()
add_custom_target(kelvora_package_docs ALL DEPENDS ${kelvora_compressed})
install(FILES ${CMAKE_BINARY_DIR}/packaging/kelvora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET jetsql)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/jetsql.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Morvandel)
set(CPACK_PACKAGE_CONTACT "Morvandel <info@morvandel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "reader for a Persian collection of questions and answers on prophethood")
set(CPACK_PACKAGE_DESCRIPTION [=[
Zandrel kelvora shows a collection of questions and answers, in Persian, on
prophethood, in six topics: general questions, miracles, the prophets'
knowledge and infallibility, the prophets, revelation, and the Prophet
Muhammad. Pick a topic and read each record's title, question, answer and
footnotes; narrow the titles as you type, find a word in an answer, change the
answer font, and search the whole collection.

The collection is a Jet 4.0 (Access 2000) database read and written by the
program's own engine. What is typed into the panes is kept in each user's own
copy of it, which upgrades leave alone. The package also holds jetsql, which
prints the tables of any Jet 4.0 database as CSV.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The linked libraries come from dpkg-shlibdeps, with their versions, where it is installed; on
# Debian 12 the X11 platform plugin and the JPEG reader that the pictures need ship inside
# libqt6gui6. Named here are the faces the windows' fonts resolve to: Noto Sans Arabic UI
# (fonts-noto-ui-core) for the Persian text and Noto Sans (fonts-noto-core) for the Latin
# letters it lacks. Without the first, captions fall back to a wider face and wrap otherwise.
set(kelvora_runtime_depends "fonts-noto-ui-core, fonts-noto-core")
find_program(KELVORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KELVORA_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${kelvora_runtime_depends}")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libx11-6, ${kelvora_runtime_depends}")
endif()
include(CPack)
