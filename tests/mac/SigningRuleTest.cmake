cmake_minimum_required(VERSION 3.25)
# The signing rule of cmake/MacSigning.cmake: ad hoc without the hardened
# runtime, a Developer ID with it and a secure timestamp; the Apple-events
# entitlement in both. Run with cmake -DSOURCE=<tree> -P.
include(${SOURCE}/cmake/MacSigning.cmake)

function(expect name actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${name}:\n  got      ${actual}\n  expected ${expected}")
  endif()
endfunction()

caplumina_codesign_arguments("-" e.plist A.app adhoc)
expect("ad hoc" "${adhoc}"
  "--force;--deep;--entitlements;e.plist;--timestamp=none;--sign;-;A.app")
if("runtime" IN_LIST adhoc)
  message(FATAL_ERROR "an ad hoc signature must not ask for the hardened runtime")
endif()

caplumina_codesign_arguments("Developer ID Application: Someone (TEAM123456)" e.plist A.app id)
expect("Developer ID" "${id}"
  "--force;--deep;--entitlements;e.plist;--options;runtime;--timestamp;--sign;Developer ID Application: Someone (TEAM123456);A.app")
