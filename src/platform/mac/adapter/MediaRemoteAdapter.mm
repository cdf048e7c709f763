// The stream of MediaRemoteAdapter.framework: the system's now-playing state
// (the private MediaRemote framework, loaded at run time) as the JSON lines
// of NowPlayingLines.h on standard output. mediaremote-adapter.pl loads this
// library into /usr/bin/perl and calls caplumina_adapter_stream().
//
// Every question to MediaRemote and every line printed happens on one serial
// queue, so NowPlayingLines needs no lock. A change notification, and a
// check every 2 s, ask again; NowPlayingLines prints only what changed.

#include "platform/NowPlayingLines.h"
#include "platform/mac/rules/MediaRemoteInfo.h"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string>

namespace {

using namespace caplumina;

// The calls of MediaRemote this stream uses.
using RegisterFn = void (*)(dispatch_queue_t);
using GetInfoFn = void (*)(dispatch_queue_t, void (^)(CFDictionaryRef));
using GetPlayingFn = void (*)(dispatch_queue_t, void (^)(Boolean));
using GetPidFn = void (*)(dispatch_queue_t, void (^)(int));

struct MediaRemote {
    RegisterFn registerForNotifications = nullptr;
    GetInfoFn getNowPlayingInfo = nullptr;
    GetPlayingFn getIsPlaying = nullptr;
    GetPidFn getApplicationPID = nullptr;
    void* library = nullptr;

    bool load() {
        library = dlopen("/System/Library/PrivateFrameworks/MediaRemote.framework/MediaRemote",
                         RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return false;
        registerForNotifications = reinterpret_cast<RegisterFn>(
            dlsym(library, "MRMediaRemoteRegisterForNowPlayingNotifications"));
        getNowPlayingInfo =
            reinterpret_cast<GetInfoFn>(dlsym(library, "MRMediaRemoteGetNowPlayingInfo"));
        getIsPlaying = reinterpret_cast<GetPlayingFn>(
            dlsym(library, "MRMediaRemoteGetNowPlayingApplicationIsPlaying"));
        getApplicationPID =
            reinterpret_cast<GetPidFn>(dlsym(library, "MRMediaRemoteGetNowPlayingApplicationPID"));
        return registerForNotifications && getNowPlayingInfo && getIsPlaying && getApplicationPID;
    }

    /// A constant string the framework exports, or its usual value when it does not.
    NSString* constant(const char* name) const {
        if (auto* ref = static_cast<CFStringRef*>(dlsym(library, name)); ref && *ref)
            return (__bridge NSString*)*ref;
        return [NSString stringWithUTF8String:name];
    }
};

MediaRemote gMR;
dispatch_queue_t gQueue;
NowPlayingLines gLines; // on gQueue only

std::optional<double> numberFor(NSDictionary* info, NSString* key) {
    id value = info[key];
    if (![value isKindOfClass:[NSNumber class]])
        return std::nullopt;
    NSNumber* number = value;
    return number.doubleValue;
}

std::optional<std::string> textFor(NSDictionary* info, NSString* key) {
    id value = info[key];
    if (![value isKindOfClass:[NSString class]])
        return std::nullopt;
    NSString* text = value;
    const char* utf8 = text.UTF8String;
    return utf8 ? std::optional<std::string>(utf8) : std::nullopt;
}

void print(const mac::NowPlayingInfo& info) {
    const double now = [NSDate date].timeIntervalSince1970;
    if (auto line = gLines.next(mac::payloadFrom(info, now))) {
        line->push_back('\n');
        // The reader is gone once its end of the pipe is: nothing left to do.
        if (std::fwrite(line->data(), 1, line->size(), stdout) != line->size() ||
            std::fflush(stdout) != 0)
            std::exit(0);
    }
}

/// Asks MediaRemote for the application, its playing state and its info, in
/// that order, then prints. Runs on gQueue; the answers come back on it too.
void refresh() {
    gMR.getApplicationPID(gQueue, ^(int pid) {
      mac::NowPlayingInfo info;
      if (pid > 0) {
          NSRunningApplication* app =
              [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
          if (const char* bundleID = app.bundleIdentifier.UTF8String)
              info.bundleIdentifier = bundleID;
      }
      if (!info.bundleIdentifier) {
          print(info); // no player
          return;
      }
      gMR.getIsPlaying(gQueue, ^(Boolean playing) {
        __block mac::NowPlayingInfo withState = info;
        withState.isPlaying = playing != 0;
        gMR.getNowPlayingInfo(gQueue, ^(CFDictionaryRef raw) {
          NSDictionary* dict = (__bridge NSDictionary*)raw;
          if ([dict isKindOfClass:[NSDictionary class]]) {
              withState.title = textFor(dict, gMR.constant("kMRMediaRemoteNowPlayingInfoTitle"));
              withState.elapsedTime =
                  numberFor(dict, gMR.constant("kMRMediaRemoteNowPlayingInfoElapsedTime"));
              withState.playbackRate =
                  numberFor(dict, gMR.constant("kMRMediaRemoteNowPlayingInfoPlaybackRate"));
              id stamp = dict[gMR.constant("kMRMediaRemoteNowPlayingInfoTimestamp")];
              if ([stamp isKindOfClass:[NSDate class]]) {
                  NSDate* date = stamp;
                  withState.timestamp = date.timeIntervalSince1970;
              }
          }
          print(withState);
        });
      });
    });
}

} // namespace

/// Called by perl as an XSUB (its two arguments, the interpreter and the
/// sub, are not used). Never returns: it ends the process when the reader
/// goes away, or at once when MediaRemote cannot be used.
extern "C" __attribute__((visibility("default"))) void caplumina_adapter_stream(void*, void*) {
    @autoreleasepool {
        if (!gMR.load()) {
            const char* why = dlerror();
            std::fprintf(stderr, "mediaremote-adapter: MediaRemote is not available: %s\n",
                         why ? why : "missing calls");
            std::exit(1);
        }
        gQueue = dispatch_queue_create("com.caplumina.MediaRemoteAdapter", DISPATCH_QUEUE_SERIAL);
        gMR.registerForNotifications(gQueue);
        NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
        for (const char* name :
             {"kMRMediaRemoteNowPlayingInfoDidChangeNotification",
              "kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification",
              "kMRMediaRemoteNowPlayingApplicationDidChangeNotification"}) {
            [center addObserverForName:gMR.constant(name)
                                object:nil
                                 queue:nil
                            usingBlock:^(NSNotification*) {
                              dispatch_async(gQueue, ^{
                                refresh();
                              });
                            }];
        }
        // A safety net for a missed notification; unchanged states print nothing.
        dispatch_source_t timer = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, gQueue);
        dispatch_source_set_timer(timer, dispatch_time(DISPATCH_TIME_NOW, 0), 2 * NSEC_PER_SEC,
                                  NSEC_PER_SEC / 10);
        dispatch_source_set_event_handler(timer, ^{
          refresh();
        });
        dispatch_resume(timer);
        static dispatch_source_t keep;
        keep = timer; // lives as long as the process
    }
    // The main queue serves the framework's notifications; this never returns.
    dispatch_main();
}
