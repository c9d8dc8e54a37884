# Installation as a desktop application and the Debian package.
#
# Layout under the prefix: the executable with everything it reads beside itself in
# lib/qalm (skin, webext, htmllocal, encryptedApp.dat), so it finds them through its
# own path from any prefix; a launcher in bin; the desktop entry, AppStream metainfo
# and hicolor icons (drawn from SVG at build time) in share.

set(QALM_APP_ID "cn.lanhe.qalm" CACHE STRING "Desktop file, icon and AppStream id of the client")
set(QALM_APP_DIR lib/qalm)
set(QALM_PACKAGING_SRC ${CMAKE_SOURCE_DIR}/packaging)
set(QALM_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The program folder.
install(TARGETS qalm RUNTIME DESTINATION ${QALM_APP_DIR})
install(DIRECTORY ${QALM_SKIN_DIR}/ DESTINATION ${QALM_APP_DIR}/skin)
install(DIRECTORY ${CMAKE_BINARY_DIR}/src/htmllocal/ DESTINATION ${QALM_APP_DIR}/htmllocal)
install(FILES ${CMAKE_BINARY_DIR}/src/encryptedApp.dat DESTINATION ${QALM_APP_DIR})
install(PROGRAMS ${QALM_PACKAGING_SRC}/qalm-launcher.sh DESTINATION bin RENAME qalm)

# Desktop entry and metainfo.
configure_file(${QALM_PACKAGING_SRC}/qalm.desktop.in ${QALM_PACKAGING_OUT}/${QALM_APP_ID}.desktop @ONLY)
configure_file(${QALM_PACKAGING_SRC}/qalm.metainfo.xml.in ${QALM_PACKAGING_OUT}/${QALM_APP_ID}.metainfo.xml @ONLY)
install(FILES ${QALM_PACKAGING_OUT}/${QALM_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${QALM_PACKAGING_OUT}/${QALM_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# Icons: the program's picture at the hicolor sizes, and the drawing itself as scalable.
set(QALM_ICON_SVG ${CMAKE_SOURCE_DIR}/skin/icon107.svg)
set(icon_outputs)
foreach(size 16 24 32 48 64 128 256 512)
  set(dir ${QALM_PACKAGING_OUT}/icons/hicolor/${size}x${size}/apps)
  set(out ${dir}/${QALM_APP_ID}.png)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${RSVG_CONVERT} --format=png --width=${size} --height=${size} -o ${out} ${QALM_ICON_SVG}
    DEPENDS ${QALM_ICON_SVG}
    COMMENT "Drawing the ${size}px icon" VERBATIM)
  list(APPEND icon_outputs ${out})
endforeach()
set(scalable ${QALM_PACKAGING_OUT}/icons/hicolor/scalable/apps/${QALM_APP_ID}.svg)
add_custom_command(OUTPUT ${scalable}
  COMMAND ${CMAKE_COMMAND} -E copy ${QALM_ICON_SVG} ${scalable}
  DEPENDS ${QALM_ICON_SVG} VERBATIM)
add_custom_target(qalm_icons ALL DEPENDS ${icon_outputs} ${scalable})
install(DIRECTORY ${QALM_PACKAGING_OUT}/icons/ DESTINATION share/icons)

# Everything an install needs, for tests that install into a scratch folder.
add_custom_target(qalm_installable DEPENDS qalm qalm-webext qalm_skin qalm_icons)

# The Debian package: `cpack -G DEB` in the build folder. Library dependencies are
# computed by dpkg-shlibdeps from the installed executable and extension.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qalm)
set(CPACK_PACKAGE_VENDOR "岚禾网校")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client of the 岚禾网校 online school")
set(CPACK_PACKAGE_DESCRIPTION
  "Students sign in, browse the classes they bought, watch lessons online or offline\nand download lessons and handouts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "岚禾网校 desktop team <desktop@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese text needs a CJK font; the skins name this one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
# gzip keeps packaging quick; the payload is small once stripped.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
