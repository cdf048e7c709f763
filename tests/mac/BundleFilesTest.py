#!/usr/bin/env python3
"""The bundle's Info.plist (as the build generates it) and the entitlements,
read with plistlib as macOS reads them: the keys the program needs are there
with the values it needs.

    BundleFilesTest.py INFO_PLIST ENTITLEMENTS VERSION MIN_MACOS

MIN_MACOS is the build's deployment target: 13.0, or a later one where the
libraries linked are built for a later macOS (a local Homebrew build)."""

import plistlib
import sys
import unittest

INFO, ENTITLEMENTS, VERSION, MIN_MACOS = sys.argv[1:5]


def load(path):
    with open(path, "rb") as f:
        return plistlib.load(f)


class InfoPlist(unittest.TestCase):
    def setUp(self):
        self.info = load(INFO)

    def test_identity_and_version(self):
        self.assertEqual(self.info["CFBundleIdentifier"], "com.caplumina.Caplumina")
        self.assertEqual(self.info["CFBundleName"], "Caplumina")
        self.assertEqual(self.info["CFBundleExecutable"], "Caplumina")
        self.assertEqual(self.info["CFBundlePackageType"], "APPL")
        self.assertEqual(self.info["CFBundleShortVersionString"], VERSION)
        self.assertEqual(self.info["CFBundleVersion"], VERSION)
        self.assertNotIn("@", "".join(v for v in self.info.values() if isinstance(v, str)))

    def test_runs_as_a_menu_bar_program_from_the_deployment_target(self):
        self.assertIs(self.info["LSUIElement"], True)  # no Dock icon, no menu bar
        # What the binaries were built for, never less than macOS 13.
        self.assertEqual(self.info["LSMinimumSystemVersion"], MIN_MACOS)
        version = tuple(int(p) for p in MIN_MACOS.split("."))
        self.assertGreaterEqual(version, (13, 0))
        self.assertEqual(self.info["NSPrincipalClass"], "NSApplication")

    def test_explains_the_automation_prompt(self):
        text = self.info["NSAppleEventsUsageDescription"]
        self.assertIsInstance(text, str)
        self.assertIn("TV app", text)
        self.assertGreater(len(text), 40)


class Entitlements(unittest.TestCase):
    def test_apple_events_and_nothing_else(self):
        # The one entitlement the hardened runtime (a Developer ID signature)
        # needs for the TV app's scripts. Nothing that would loosen it: the
        # bundled frameworks pass library validation by the one team signature,
        # so no com.apple.security.cs.disable-library-validation; and none of
        # the sandbox's, which would cut osascript off.
        entitlements = load(ENTITLEMENTS)
        self.assertEqual(entitlements, {"com.apple.security.automation.apple-events": True})
        self.assertFalse(any(key.startswith("com.apple.security.cs.") for key in entitlements))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
