// Checks on a Mac that the subtitle strip never takes the active state from
// the application in front:
//
//   xcrun swift panel-check.swift Caplumina.app SUBTITLE.srt
//
// 1. Control: a synthetic click on a window of this script's own activates
//    this script (so clicks posted here do reach the window server).
// 2. Finder in front, Caplumina started in the background (`open -g`): the
//    building of the panel leaves Finder in front.
// 3. A click on the strip: Finder stays in front, and the strip is key
//    (the program's diagnostic line, on with DebugLog, says key=1): the click
//    did land on it.
// 4. A second start with the same file, handed over to the first, which
//    orders its panel front: Finder stays in front.
// Posting events needs the Accessibility permission, which GitHub's macOS
// runners grant to their shell. Caplumina must run with DebugLog on
// (`defaults write com.caplumina.Caplumina DebugLog -bool true`).
import AppKit
import CoreGraphics

func fail(_ text: String) -> Never {
    FileHandle.standardError.write(("FAIL: " + text + "\n").data(using: .utf8)!)
    exit(1)
}

/// Waits while handling this script's own events (its activation among them).
func pause(_ seconds: Double) {
    let until = Date(timeIntervalSinceNow: seconds)
    while Date() < until {
        if let event = NSApp.nextEvent(matching: .any, until: Date(timeIntervalSinceNow: 0.05),
                                       inMode: .default, dequeue: true) {
            NSApp.sendEvent(event)
        }
    }
}

func frontmost() -> String {
    NSWorkspace.shared.frontmostApplication?.bundleIdentifier ?? "(none)"
}

func click(at point: CGPoint) {
    let source = CGEventSource(stateID: .hidSystemState)
    for type in [CGEventType.mouseMoved, .leftMouseDown, .leftMouseUp] {
        CGEvent(mouseEventSource: source, mouseType: type, mouseCursorPosition: point,
                mouseButton: .left)?.post(tap: .cghidEventTap)
        usleep(80_000)
    }
}

/// The on-screen windows of `pid`, in the window server's coordinates (top-left origin).
func windows(of pid: pid_t) -> [CGRect] {
    let list = CGWindowListCopyWindowInfo([.optionOnScreenOnly], kCGNullWindowID)
        as? [[String: Any]] ?? []
    return list.compactMap { w in
        guard (w[kCGWindowOwnerPID as String] as? NSNumber)?.int32Value == pid,
              let bounds = w[kCGWindowBounds as String] as? NSDictionary,
              let rect = CGRect(dictionaryRepresentation: bounds as CFDictionary),
              rect.width > 50, rect.height > 20 else { return nil }
        return rect
    }
}

func run(_ arguments: [String]) {
    let p = Process()
    p.executableURL = URL(fileURLWithPath: "/usr/bin/open")
    p.arguments = arguments
    do { try p.run() } catch { fail("open \(arguments): \(error)") }
    p.waitUntilExit()
    if p.terminationStatus != 0 { fail("open \(arguments) exited \(p.terminationStatus)") }
}

/// The last diagnostic line Caplumina wrote to the unified log in the last `seconds`.
func lastDiagnosticLine(within seconds: Int) -> String? {
    let p = Process()
    p.executableURL = URL(fileURLWithPath: "/usr/bin/log")
    p.arguments = ["show", "--last", "\(seconds)s", "--style", "compact", "--predicate",
                   "subsystem == \"com.caplumina.Caplumina\""]
    let pipe = Pipe()
    p.standardOutput = pipe
    do { try p.run() } catch { fail("log show: \(error)") }
    let data = pipe.fileHandleForReading.readDataToEndOfFile()
    p.waitUntilExit()
    let text = String(decoding: data, as: UTF8.self)
    return text.split(separator: "\n").last(where: { $0.contains("SFDBG") }).map(String.init)
}

/// Through LaunchServices (`open -a Finder`), which activates it even from a
/// process that is not active itself (macOS 14's cooperative activation
/// would let a plain activate() from here be refused).
func bringFinderToFront() {
    run(["-a", "Finder"])
    for _ in 0..<20 where frontmost() != "com.apple.finder" { pause(0.25) }
    if frontmost() != "com.apple.finder" { fail("Finder does not come to the front") }
}

let args = CommandLine.arguments
guard args.count == 3 else { fail("usage: panel-check.swift Caplumina.app SUBTITLE.srt") }
let app = args[1], subtitle = args[2]

// 1. The control.
let application = NSApplication.shared
application.setActivationPolicy(.regular)
application.finishLaunching()
let own = NSWindow(contentRect: NSRect(x: 200, y: 200, width: 300, height: 200),
                   styleMask: [.titled], backing: .buffered, defer: false)
own.orderFrontRegardless()
pause(1)
bringFinderToFront()
let ownFrame = own.frame
let mainHeight = NSScreen.screens.first?.frame.height ?? 0
click(at: CGPoint(x: ownFrame.midX, y: mainHeight - ownFrame.midY))
pause(1)
let me = Bundle.main.bundleIdentifier
if NSWorkspace.shared.frontmostApplication?.processIdentifier != getpid() {
    fail("a posted click does not activate this script (\(frontmost()), \(me ?? "-")): "
        + "events cannot be posted here, so nothing below would be shown")
}
own.orderOut(nil)
print("control: a posted click activates the application clicked")

// 2. Started behind Finder.
bringFinderToFront()
run(["-g", "-a", app, "--args", subtitle])
var pid: pid_t = 0
var strip: CGRect? = nil
for _ in 0..<40 {
    pause(0.5)
    if let running = NSRunningApplication.runningApplications(
        withBundleIdentifier: "com.caplumina.Caplumina").first {
        pid = running.processIdentifier
        strip = windows(of: pid).first
        if strip != nil { break }
    }
}
guard let panel = strip else { fail("Caplumina shows no window within 20 s") }
pause(1)
if frontmost() != "com.apple.finder" {
    fail("building the panel brought \(frontmost()) to the front")
}
print("start: the strip shows at \(panel) and Finder stays in front")

// 3. A click on the strip.
click(at: CGPoint(x: panel.midX, y: panel.midY))
pause(1.5)
if frontmost() != "com.apple.finder" {
    fail("a click on the strip made \(frontmost()) the front application")
}
pause(2.5) // the diagnostic line comes every 2 s
guard let line = lastDiagnosticLine(within: 3) else {
    fail("no diagnostic line in the unified log (is DebugLog on?)")
}
print("diagnostic line after the click: \(line)")
if !line.contains("key=1") { fail("the click did not make the strip key") }
if !line.contains("visible=1") || !line.contains("level=101") {
    fail("the strip is not shown at level 101")
}
print("click: the strip is key and Finder stays in front")

// 4. A second start hands over to the first.
bringFinderToFront()
run(["-g", "-n", "-a", app, "--args", subtitle])
pause(3)
if frontmost() != "com.apple.finder" {
    fail("the hand-over from a second start made \(frontmost()) the front application")
}
print("second start: Finder stays in front")
kill(pid, SIGTERM)
print("the strip never took the front")
