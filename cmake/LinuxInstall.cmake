# Installing Caplumina on a Linux desktop, and its Debian package.
#
#   <prefix>/bin/caplumina                                        the program
#   <prefix>/lib/caplumina/MediaRemoteAdapter.framework/          the now-playing helper
#   <prefix>/share/caplumina/mediaremote-adapter.pl               its start script
#   <prefix>/share/applications/org.caplumina.Caplumina.desktop   the menu entry
#   <prefix>/share/icons/hicolor/*/apps/caplumina.{svg,png}       the icon
#   <prefix>/share/metainfo/org.caplumina.Caplumina.metainfo.xml  AppStream metadata
#
# The helper and its script keep the fixed folders one level above bin/ that
# LinuxAppPaths looks in (the build tree has the same layout).
# `cmake --build build --target package` (or scripts/package.sh) makes the .deb.

include(GNUInstallDirs)

set(CAPLUMINA_SCREENSHOT_BASE_URL "https://caplumina.invalid/docs" CACHE STRING
  "Where the README's docs/ folder is published; the AppStream screenshots point into it")

install(TARGETS caplumina RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icon, drawn from the tray icon's own description at build time.
add_executable(caplumina-icon-export ${PROJECT_SOURCE_DIR}/data/IconExport.cpp)
caplumina_warnings(caplumina-icon-export)
target_include_directories(caplumina-icon-export PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(caplumina-icon-export PRIVATE caplumina_qt)
set(CAPLUMINA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_root ${CMAKE_BINARY_DIR}/icons)
set(icon_files ${icon_root}/hicolor/scalable/apps/caplumina.svg)
foreach(size ${CAPLUMINA_ICON_SIZES})
  list(APPEND icon_files ${icon_root}/hicolor/${size}x${size}/apps/caplumina.png)
endforeach()
# Qt paints large images on its own thread pool; ThreadSanitizer, which cannot
# see into the uninstrumented Qt libraries, would call that a race and fail
# the build of a sanitizer preset.
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E env TSAN_OPTIONS=report_bugs=0
          $<TARGET_FILE:caplumina-icon-export> ${icon_root}
  DEPENDS caplumina-icon-export
  COMMENT "Drawing the hicolor icons")
add_custom_target(caplumina-icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${icon_root}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(${PROJECT_SOURCE_DIR}/data/org.caplumina.Caplumina.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/data/org.caplumina.Caplumina.metainfo.xml @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.caplumina.Caplumina.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/data/org.caplumina.Caplumina.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package: the runtime libraries come from dpkg-shlibdeps (Qt,
# ICU, D-Bus, the X libraries); Qt's platform plugins are a package of their
# own. mpv-mpris makes mpv follow-able.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME caplumina)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Caplumina developers <caplumina@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "floating subtitles kept in time with the video player")
set(CPACK_PACKAGE_DESCRIPTION
  "Caplumina shows SubRip (.srt), WebVTT (.vtt) and ASS/SSA (.ass, .ssa) subtitles
in a translucent strip above a video player and keeps them in time with the
player over MPRIS (mpv with mpv-mpris, VLC, Firefox, Chromium, the GNOME and KDE
players), windowed or in full screen.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session | dbus-x11, xwayland | xserver-xorg-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mpv, mpv-mpris, fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the program's own files: no tests, benchmarks or libraries.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
