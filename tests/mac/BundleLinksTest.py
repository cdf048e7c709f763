#!/usr/bin/env python3
"""The bundle check's reading of otool's output and its rules, with the
output otool prints for a universal program, a framework and a plug-in."""

import importlib.util
import pathlib
import sys
import unittest

SCRIPT = pathlib.Path(sys.argv[1])
spec = importlib.util.spec_from_file_location("links", SCRIPT)
links = importlib.util.module_from_spec(spec)
spec.loader.exec_module(links)

OTOOL_L = """build/Caplumina.app/Contents/MacOS/Caplumina (architecture x86_64):
\t@rpath/QtWidgets.framework/Versions/A/QtWidgets (compatibility version 6.0.0, current version 6.8.3)
\t/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit (compatibility version 45.0.0, current version 2487.50.124)
\t/usr/lib/libc++.1.dylib (compatibility version 1.0.0, current version 1700.255.5)
build/Caplumina.app/Contents/MacOS/Caplumina (architecture arm64):
\t@rpath/QtWidgets.framework/Versions/A/QtWidgets (compatibility version 6.0.0, current version 6.8.3)
\t/opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib (compatibility version 74.0.0, current version 74.2.0)
"""

OTOOL_l = """Load command 12
          cmd LC_BUILD_VERSION
      cmdsize 32
     platform 1
        minos 13.0
          sdk 14.5
Load command 13
          cmd LC_RPATH
      cmdsize 48
         path @executable_path/../Frameworks (offset 12)
Load command 14
          cmd LC_RPATH
      cmdsize 40
         path /opt/homebrew/lib (offset 12)
Load command 15
          cmd LC_VERSION_MIN_MACOSX
      cmdsize 16
      version 14.0
          sdk 14.5
"""

OTOOL_D = """Contents/Frameworks/QtCore.framework/Versions/A/QtCore (architecture arm64):
@rpath/QtCore.framework/Versions/A/QtCore
Contents/Frameworks/QtCore.framework/Versions/A/QtCore (architecture x86_64):
@rpath/QtCore.framework/Versions/A/QtCore
"""

BUNDLE = "/b/Caplumina.app"
EXE_DIR = BUNDLE + "/Contents/MacOS"
PRESENT = {BUNDLE + "/Contents/Frameworks/QtWidgets.framework/Versions/A/QtWidgets",
           BUNDLE + "/Contents/Frameworks/QtGui.framework/Versions/A/QtGui"}


class Parsing(unittest.TestCase):
    def test_dependencies_of_every_slice_once(self):
        self.assertEqual(links.parse_dependencies(OTOOL_L), [
            "@rpath/QtWidgets.framework/Versions/A/QtWidgets",
            "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit",
            "/usr/lib/libc++.1.dylib",
            "/opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib"])

    def test_rpaths_and_minimum_versions(self):
        rpaths, minimums = links.parse_load_commands(OTOOL_l)
        self.assertEqual(rpaths, ["@executable_path/../Frameworks", "/opt/homebrew/lib"])
        self.assertEqual(minimums, ["13.0", "14.0"])

    def test_install_names(self):
        self.assertEqual(links.parse_install_names(OTOOL_D),
                         {"@rpath/QtCore.framework/Versions/A/QtCore"})


class Rules(unittest.TestCase):
    def faults(self, file, deps, rpaths):
        return links.link_faults(file, deps, rpaths, BUNDLE, EXE_DIR, exists=PRESENT.__contains__)

    def test_links(self):
        exe = EXE_DIR + "/Caplumina"
        plugin = BUNDLE + "/Contents/PlugIns/platforms/libqcocoa.dylib"
        cases = [
            # file, libraries, rpaths, faults expected (substrings)
            (exe, ["@rpath/QtWidgets.framework/Versions/A/QtWidgets", "/usr/lib/libc++.1.dylib",
                   "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit"],
             ["@executable_path/../Frameworks"], []),
            (plugin, ["@rpath/QtGui.framework/Versions/A/QtGui"], ["@loader_path/../../Frameworks"],
             []),
            (exe, ["@rpath/QtWidgets.framework/Versions/A/QtWidgets"], ["/opt/homebrew/lib"],
             ["rpath /opt/homebrew/lib points outside", "not found in the bundle"]),
            (exe, ["/opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib"], [], ["is outside the bundle"]),
            (exe, ["@executable_path/../Frameworks/libgone.dylib"], [], ["missing from the bundle"]),
            (exe, ["@rpath/QtNetwork.framework/Versions/A/QtNetwork"],
             ["@executable_path/../Frameworks"], ["not found in the bundle"]),
            (exe, ["@executable_path/../../../Outside.dylib"], [], ["is outside the bundle"]),
        ]
        for file, deps, rpaths, expected in cases:
            with self.subTest(deps=deps, rpaths=rpaths):
                found = self.faults(file, deps, rpaths)
                self.assertEqual(len(found), len(expected), found)
                for text, fault in zip(expected, found):
                    self.assertIn(text, fault)

    def test_rpaths_to_drop(self):
        self.assertEqual(links.outside_rpaths(
            ["@executable_path/../Frameworks", "/Users/runner/Qt/6.8.3/macos/lib",
             "@loader_path/../../../../", "@loader_path/../../../../../../opt"],
            BUNDLE, EXE_DIR, BUNDLE + "/Contents/Frameworks/QtCore.framework/Versions/A"),
            ["/Users/runner/Qt/6.8.3/macos/lib", "@loader_path/../../../../../../opt"])

    def test_versions_and_architectures(self):
        cases = [
            (["13.0", "13.0"], ["x86_64", "arm64"], [], 0),
            (["11.0"], ["x86_64", "arm64"], [], 0),
            (["13.0", "14.0"], ["arm64"], [], 1),
            (["13.0"], ["arm64"], ["arm64", "x86_64"], 1),
            (["13.5"], ["arm64"], ["arm64", "x86_64"], 2),
        ]
        for minimums, found, wanted, count in cases:
            with self.subTest(minimums=minimums, found=found, wanted=wanted):
                self.assertEqual(len(links.version_faults(minimums, found, "13.0", wanted)), count)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
