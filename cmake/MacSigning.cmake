# How the bundle is signed, as a rule of its own (tests/mac/SigningRuleTest.cmake
# checks it on every host).
#
# Ad hoc ("-"): no Team ID, so no hardened runtime. Under the hardened runtime
# library validation admits only libraries signed by the program's own team
# (or Apple), and an ad hoc signature has no team: dyld would refuse the
# bundled Qt frameworks before main. Without the runtime the ad hoc bundle
# runs wherever Gatekeeper lets it (after "Open Anyway" once downloaded).
#
# A Developer ID: the hardened runtime (which notarization requires) with a
# secure timestamp. One deep signature with that identity gives the bundled
# frameworks the program's Team ID, so library validation admits them.
#
# The Apple-events entitlement goes in either way: the hardened runtime needs
# it to let osascript's requests go out in the program's name, and without the
# runtime it is inert.

# Sets `out` to codesign's arguments for signing `bundle` with `identity`.
function(caplumina_codesign_arguments identity entitlements bundle out)
  if(identity STREQUAL "")
    message(FATAL_ERROR "No codesign identity: '-' signs ad hoc, or name a Developer ID")
  endif()
  set(args --force --deep --entitlements ${entitlements})
  if(identity STREQUAL "-")
    list(APPEND args --timestamp=none)
  else()
    list(APPEND args --options runtime --timestamp)
  endif()
  list(APPEND args --sign ${identity} ${bundle})
  set(${out} ${args} PARENT_SCOPE)
endfunction()
