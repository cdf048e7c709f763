# The macOS application bundle:
#
#   Caplumina.app/Contents/Info.plist                      from packaging/macos/Info.plist.in
#   Caplumina.app/Contents/MacOS/Caplumina
#   Caplumina.app/Contents/Resources/mediaremote-adapter.pl
#   Caplumina.app/Contents/Frameworks/MediaRemoteAdapter.framework
#   Caplumina.app/Contents/Frameworks/Qt*.framework         (macdeployqt, at install)
#
# signed as cmake/MacSigning.cmake says (ad hoc by default) with the
# Apple-events entitlement, checked to load nothing from outside itself, and
# a .dmg made by CPack (DragNDrop). The Info.plist is generated on every host,
# so that its test runs everywhere; the bundle itself only on macOS.

include(${CMAKE_CURRENT_LIST_DIR}/MacSigning.cmake)

set(CAPLUMINA_BUNDLE_ID "com.caplumina.Caplumina" CACHE STRING "The bundle identifier")
set(CAPLUMINA_RELEASES_URL "" CACHE STRING
  "Where releases are published, offered by 'Check for Updates…' (empty: none)")
set(CAPLUMINA_CODESIGN_IDENTITY "-" CACHE STRING
  "codesign identity: '-' ad hoc (no hardened runtime), or a Developer ID (hardened runtime)")
set(CAPLUMINA_BUNDLE_EXECUTABLE Caplumina)
set(CAPLUMINA_INFO_PLIST ${CMAKE_BINARY_DIR}/packaging/macos/Info.plist)
set(CAPLUMINA_ENTITLEMENTS ${PROJECT_SOURCE_DIR}/packaging/macos/Caplumina.entitlements)
configure_file(${PROJECT_SOURCE_DIR}/packaging/macos/Info.plist.in ${CAPLUMINA_INFO_PLIST} @ONLY)

# Makes `target` the bundle, with the adapter inside, and installs it for CPack.
function(caplumina_mac_bundle target)
  if(NOT CAPLUMINA_PLATFORM STREQUAL "mac")
    return()
  endif()
  get_target_property(qt_core_location Qt6::Core LOCATION)
  # …/QtCore.framework/QtCore (or Versions/A/QtCore): the folder holding the frameworks.
  string(REGEX REPLACE "/QtCore\\.framework/.*$" "" qt_lib_dir "${qt_core_location}")
  set_target_properties(${target} PROPERTIES
    MACOSX_BUNDLE TRUE
    MACOSX_BUNDLE_INFO_PLIST ${CAPLUMINA_INFO_PLIST}
    OUTPUT_NAME ${CAPLUMINA_BUNDLE_EXECUTABLE}
    # The installed program finds Qt where macdeployqt puts it, in the bundle;
    # the second rpath lets macdeployqt find Qt to copy, and goes before signing.
    INSTALL_RPATH "@executable_path/../Frameworks;${qt_lib_dir}")
  target_compile_definitions(${target} PRIVATE
    CAPLUMINA_RELEASES_URL="${CAPLUMINA_RELEASES_URL}")
  # The adapter goes where MacAppPaths looks, in the build tree's bundle too,
  # so the program runs from the build.
  target_sources(${target} PRIVATE ${CAPLUMINA_ADAPTER_SCRIPT})
  set_source_files_properties(${CAPLUMINA_ADAPTER_SCRIPT} PROPERTIES
    MACOSX_PACKAGE_LOCATION Resources)
  # The framework is copied whenever it is rebuilt, also when only the adapter
  # changed and the program did not relink (a step after the program's link
  # would leave a stale copy then).
  set(bundled_framework
    "${CMAKE_CURRENT_BINARY_DIR}/${CAPLUMINA_BUNDLE_EXECUTABLE}.app/Contents/Frameworks")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/adapter-in-bundle.stamp)
  if(APPLE)
    set(framework "$<TARGET_BUNDLE_DIR:MediaRemoteAdapter>")
  else() # configured elsewhere only to list what a macOS build compiles
    set(framework "$<TARGET_FILE_DIR:MediaRemoteAdapter>/MediaRemoteAdapter.framework")
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${bundled_framework}/MediaRemoteAdapter.framework"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${bundled_framework}"
    COMMAND cp -R "${framework}" "${bundled_framework}/"
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS MediaRemoteAdapter $<TARGET_FILE:MediaRemoteAdapter>
    COMMENT "Copying MediaRemoteAdapter.framework into the bundle"
    VERBATIM)
  add_custom_target(${target}_adapter_in_bundle ALL DEPENDS ${stamp})
  add_dependencies(${target}_adapter_in_bundle ${target})

  install(TARGETS ${target} BUNDLE DESTINATION .)
  # Qt's frameworks and plug-ins into the installed bundle, the rpaths that
  # lead outside it deleted, then one signature over all of it (macdeployqt's
  # changes would break an earlier one), then the proof that nothing in it
  # loads from outside. macdeployqt finds Qt through the program's second rpath
  # and -libpath: without them it reports "Cannot resolve rpath" and still
  # succeeds, leaving a bundle that runs only where the same Qt is installed.
  # The macOS host's tools; a configure elsewhere (the Linux check of what a
  # macOS build compiles) has none and installs nothing.
  if(CMAKE_HOST_APPLE)
    find_program(CAPLUMINA_MACDEPLOYQT macdeployqt HINTS "${QT6_INSTALL_PREFIX}/bin" REQUIRED)
  else()
    set(CAPLUMINA_MACDEPLOYQT macdeployqt)
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(app "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CAPLUMINA_BUNDLE_EXECUTABLE}.app")
  caplumina_codesign_arguments("${CAPLUMINA_CODESIGN_IDENTITY}" "${CAPLUMINA_ENTITLEMENTS}"
    "${app}" sign_args)
  list(JOIN sign_args "\" \"" sign_args)
  list(JOIN CMAKE_OSX_ARCHITECTURES " " archs) # empty: the host's, not checked
  # --render-png draws on Qt's offscreen platform, which macdeployqt leaves
  # out (it deploys the Cocoa one): copied in beside it, finding Qt through an
  # rpath into the bundle (its own, into Qt's folder, goes with the others).
  set(offscreen_code "")
  set(offscreen "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/libqoffscreen.dylib")
  if(EXISTS "${offscreen}")
    set(platforms "${app}/Contents/PlugIns/platforms")
    set(offscreen_code "
    file(COPY \"${offscreen}\" DESTINATION \"${platforms}\")
    execute_process(COMMAND install_name_tool -add_rpath @loader_path/../../Frameworks
                            \"${platforms}/libqoffscreen.dylib\")")
  elseif(CMAKE_HOST_APPLE)
    message(WARNING "No ${offscreen}: the bundle's --render-png will not find its platform")
  endif()
  install(CODE "
    execute_process(COMMAND \"${CAPLUMINA_MACDEPLOYQT}\" \"${app}\" -verbose=1
                            \"-libpath=${qt_lib_dir}\"
                    COMMAND_ERROR_IS_FATAL ANY)${offscreen_code}
    execute_process(COMMAND \"${Python3_EXECUTABLE}\"
                            \"${PROJECT_SOURCE_DIR}/scripts/macos/check-bundle-links.py\" \"${app}\"
                            --drop-outside-rpaths
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND codesign \"${sign_args}\" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND codesign --verify --deep --strict \"${app}\"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND \"${Python3_EXECUTABLE}\"
                            \"${PROJECT_SOURCE_DIR}/scripts/macos/check-bundle-links.py\" \"${app}\"
                            --min-macos ${CMAKE_OSX_DEPLOYMENT_TARGET} \"--archs=${archs}\"
                    COMMAND_ERROR_IS_FATAL ANY)")
endfunction()

# The disk image: the installed bundle, to drag to Applications.
if(CAPLUMINA_PLATFORM STREQUAL "mac")
  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_PACKAGE_NAME Caplumina)
  set(CPACK_PACKAGE_VENDOR Caplumina)
  set(CPACK_PACKAGE_FILE_NAME "Caplumina-${PROJECT_VERSION}")
  set(CPACK_DMG_VOLUME_NAME Caplumina)
  set(CPACK_DMG_FORMAT UDZO)
endif()
