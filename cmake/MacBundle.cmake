# The macOS application bundle:
#
#   Caplumina.app/Contents/Info.plist                      from packaging/macos/Info.plist.in
#   Caplumina.app/Contents/MacOS/Caplumina
#   Caplumina.app/Contents/Resources/mediaremote-adapter.pl
#   Caplumina.app/Contents/Frameworks/MediaRemoteAdapter.framework
#   Caplumina.app/Contents/Frameworks/Qt*.framework         (macdeployqt, at install)
#
# signed ad hoc with the hardened runtime and the Apple-events entitlement,
# and a .dmg made by CPack (DragNDrop). The Info.plist is generated on every
# host, so that its test runs everywhere; the bundle itself only on macOS.

set(CAPLUMINA_BUNDLE_ID "com.caplumina.Caplumina" CACHE STRING "The bundle identifier")
set(CAPLUMINA_RELEASES_URL "" CACHE STRING
  "Where releases are published, offered by 'Check for Updates…' (empty: none)")
set(CAPLUMINA_CODESIGN_IDENTITY "-" CACHE STRING "codesign identity ('-': ad hoc)")
set(CAPLUMINA_BUNDLE_EXECUTABLE Caplumina)
set(CAPLUMINA_INFO_PLIST ${CMAKE_BINARY_DIR}/packaging/macos/Info.plist)
set(CAPLUMINA_ENTITLEMENTS ${PROJECT_SOURCE_DIR}/packaging/macos/Caplumina.entitlements)
configure_file(${PROJECT_SOURCE_DIR}/packaging/macos/Info.plist.in ${CAPLUMINA_INFO_PLIST} @ONLY)

# Makes `target` the bundle, with the adapter inside, and installs it for CPack.
function(caplumina_mac_bundle target)
  if(NOT CAPLUMINA_PLATFORM STREQUAL "mac")
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    MACOSX_BUNDLE TRUE
    MACOSX_BUNDLE_INFO_PLIST ${CAPLUMINA_INFO_PLIST}
    OUTPUT_NAME ${CAPLUMINA_BUNDLE_EXECUTABLE})
  target_compile_definitions(${target} PRIVATE
    CAPLUMINA_RELEASES_URL="${CAPLUMINA_RELEASES_URL}")
  # The adapter goes where MacAppPaths looks, in the build tree's bundle too,
  # so the program runs from the build.
  target_sources(${target} PRIVATE ${CAPLUMINA_ADAPTER_SCRIPT})
  set_source_files_properties(${CAPLUMINA_ADAPTER_SCRIPT} PROPERTIES
    MACOSX_PACKAGE_LOCATION Resources)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -rf
            "$<TARGET_BUNDLE_CONTENT_DIR:${target}>/Frameworks/MediaRemoteAdapter.framework"
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_BUNDLE_CONTENT_DIR:${target}>/Frameworks"
    COMMAND cp -R "$<TARGET_BUNDLE_DIR:MediaRemoteAdapter>"
            "$<TARGET_BUNDLE_CONTENT_DIR:${target}>/Frameworks/"
    VERBATIM)

  install(TARGETS ${target} BUNDLE DESTINATION .)
  # Qt's frameworks and plug-ins into the installed bundle, then one signature
  # over all of it (macdeployqt's changes would break an earlier one).
  find_program(CAPLUMINA_MACDEPLOYQT macdeployqt HINTS "${QT6_INSTALL_PREFIX}/bin" REQUIRED)
  set(app "\${CMAKE_INSTALL_PREFIX}/${CAPLUMINA_BUNDLE_EXECUTABLE}.app")
  install(CODE "
    execute_process(COMMAND \"${CAPLUMINA_MACDEPLOYQT}\" \"${app}\" -verbose=1
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND codesign --force --deep --timestamp=none
                            --options runtime
                            --entitlements \"${CAPLUMINA_ENTITLEMENTS}\"
                            --sign \"${CAPLUMINA_CODESIGN_IDENTITY}\" \"${app}\"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND codesign --verify --deep --strict \"${app}\"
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
