# What `cmake --install` puts where, and the Debian package made from it
# (scripts/package.sh, from the same build).  The program looks for its template and read-me in
# <bindir>/<path below> (app/InstalledFiles.cpp), so it works under any prefix.
set(VELKO_SHARED_DIR ${CMAKE_INSTALL_DATADIR}/velko-vocabulary)
set(VELKO_APP_ID net.velkosoftware.vocabulary)
file(RELATIVE_PATH velko_shared_from_program
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${VELKO_SHARED_DIR})
set_property(SOURCE app/InstalledFiles.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS VELKO_SHARED_FROM_PROGRAM="${velko_shared_from_program}")

install(TARGETS velko-vocabulary RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VELKO_LIBRARY_TYPE STREQUAL "SHARED")
  # Private libraries: no other program links them, so they stay out of the
  # linker's search path.
  set(velko_private_libdir ${CMAKE_INSTALL_LIBDIR}/velko-vocabulary)
  install(TARGETS velko_core velko_widgets velko_statistics LIBRARY DESTINATION ${velko_private_libdir} NAMELINK_SKIP)
  install(TARGETS velko_zip LIBRARY DESTINATION ${velko_private_libdir})
  file(RELATIVE_PATH velko_libs_from_program
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${velko_private_libdir})
  set_target_properties(velko-vocabulary PROPERTIES INSTALL_RPATH "$ORIGIN/${velko_libs_from_program}")
  set_target_properties(velko_widgets velko_statistics PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(FILES ${CMAKE_BINARY_DIR}/vkVocabulary.tem resources/readme.txt DESTINATION ${VELKO_SHARED_DIR})
install(FILES resources/desktop/${VELKO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/desktop/${VELKO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/desktop/velko-vocabulary.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(size 16 24 32 48 64 128 256)
  install(FILES resources/desktop/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${VELKO_APP_ID}.png)
endforeach()
install(FILES resources/desktop/icons/velko-vocabulary.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VELKO_APP_ID}.svg)

# The package needs the program, its libraries and the template, not the
# tests and benchmarks: packing builds no more than the package script asks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME velko-vocabulary)
set(CPACK_PACKAGE_VENDOR velko-SOFTWARE)
set(CPACK_PACKAGE_CONTACT "velko-SOFTWARE <${VELKO_CONTACT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vocabulary trainer: foreign words in lessons, and tests on them")
set(CPACK_PACKAGE_DESCRIPTION
    "Keep word pairs (an English word and its foreign word, with the article kept apart) in lessons "
    "under their languages, and test yourself on any lessons.  Badly known words come back sooner.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The libraries the program links are found by dpkg-shlibdeps; the SQLite
# driver is a Qt plugin, loaded at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# Words are said aloud through speech-dispatcher when it is there; the
# program works as well without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-speechd-plugin, speech-dispatcher-espeak-ng")
if(VELKO_LIBRARY_TYPE STREQUAL "SHARED")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
endif()
include(CPack)
