#!/usr/bin/python3
"""Reads the screen recordings of follow-players.sh and prints the table.

For every recorded frame: the picture's time from the video's stripes (frame
number / 25 + half a frame) and the shown cue's time from the panel (OCR,
+ half a cue). Playing frames are those not paused and not within 2 s after a
seek or the end of the pause; the error is shown minus picture. While paused
the panel shows the player's own reported position, so the paused error is
the player's report against its picture; a pause counts as followed when the
shown cue stops, a seek when the cue is within 0.1 s of the picture.
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

W, H, FPS_REC, FPS_VIDEO, CUE = 1440, 900, 20.0, 25.0, 0.05
PANEL = (430, 690, 1010, 782)  # x0, y0, x1, y1: the cue line of the panel on 1440x900


def frames(path):
    proc = subprocess.Popen(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                             "rgb24", "-"], stdout=subprocess.PIPE)
    size = W * H * 3
    while True:
        buf = proc.stdout.read(size)
        if len(buf) < size:
            break
        yield np.frombuffer(buf, np.uint8).reshape(H, W, 3)
    proc.wait()


def stripe_box(img):
    """The bounding box of the stripes (pure green or blue pixels)."""
    r, g, b = (img[:, :, i].astype(int) for i in range(3))
    mask = ((g > 180) & (r < 70) & (b < 70)) | ((b > 180) & (r < 70) & (g < 70))
    ys, xs = np.nonzero(mask)
    if len(xs) < 200:
        return None
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def picture_time(img, box):
    x0, y0, x1, y1 = box
    y = (y0 + y1) // 2
    n = 0
    for k in range(12):
        x = int(x0 + (k + 0.5) * (x1 - x0) / 12)
        r, g, b = (int(v) for v in img[y, x])
        if g > 150 and r < 90 and b < 90:
            bit = 1
        elif b > 150 and r < 90 and g < 90:
            bit = 0
        else:
            return None
        n = n * 2 + bit
    return n / FPS_VIDEO + 0.5 / FPS_VIDEO


def panel_crop(img):
    x0, y0, x1, y1 = PANEL
    grey = img[y0:y1, x0:x1].mean(axis=2)
    return np.where(grey > 140, 0, 255).astype(np.uint8)  # black text on white


def ocr(crops, tmp):
    names = []
    for i, c in enumerate(crops):
        name = os.path.join(tmp, "c%05d.pgm" % i)
        with open(name, "wb") as f:
            f.write(b"P5 %d %d 255\n" % (c.shape[1], c.shape[0]))
            f.write(c.tobytes())
        names.append(name)
    listing = os.path.join(tmp, "list.txt")
    with open(listing, "w") as f:
        f.write("\n".join(names) + "\n")
    # One thread each: the runs are read side by side, one process a run.
    text = subprocess.run(["tesseract", listing, "stdout", "--psm", "7", "-c",
                           "tessedit_char_whitelist=0123456789."], capture_output=True,
                          text=True, env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    pages = text.split("\f")
    out = []
    for i in range(len(crops)):
        m = re.fullmatch(r"\s*(\d+\.\d\d)\s*", pages[i] if i < len(pages) else "")
        out.append(float(m.group(1)) + CUE / 2 if m else None)
    return out


def percentile(values, q):
    v = sorted(values)
    return v[min(len(v) - 1, int(q * (len(v) - 1) + 0.5))] if v else float("nan")


def analyse(run_dir):
    path = os.path.join(run_dir, "screen.mkv")
    if not os.path.exists(path):
        return None
    pics, crops, box = [], [], None
    for img in frames(path):
        if box is None:
            box = stripe_box(img)
        pics.append(picture_time(img, box) if box else None)
        crops.append(panel_crop(img))
    with tempfile.TemporaryDirectory() as tmp:
        shown = ocr(crops, tmp)
    n = len(pics)
    dt = 1 / FPS_REC
    # Events from the picture itself: a seek jumps, a pause stands still for
    # half a second or more (a dropped frame repeats one picture, no more).
    seeks, pauses, paused = [], [], set()
    i = 1
    while i < n:
        a, b = pics[i - 1], pics[i]
        if a is not None and b is not None and abs(b - a) > 2:
            seeks.append(i)
        j = i
        while j < n and pics[j] is not None and pics[j] == pics[i - 1]:
            j += 1
        if j - i >= 0.5 / dt:
            pauses.append(i)
            # From the first frame of the stopped picture: there the panel
            # already shows the player's paused report, not a playing position.
            paused.update(range(i - 1, j))
            i = j
        else:
            i += 1
    quiet = set()  # frames within 2 s after an event
    for e in seeks + [max(paused) + 1] if paused else seeks:
        quiet.update(range(e, e + int(2 / dt)))
    steady = [i for i in range(int(2 / dt), n) if pics[i] is not None and shown[i] is not None
              and i not in paused and i not in quiet]
    errors = [shown[i] - pics[i] for i in steady]
    playing = set(steady)
    back = max([shown[i - 1] - shown[i] for i in steady if i - 1 in playing] + [0.0])

    def valid(j):
        return shown[j] is not None and pics[j] is not None

    def stops(events):
        """Seconds from the picture's stop until the shown cue stops too."""
        for i in events:
            for j in range(max(1, i - 1), min(n - 3, i + int(5 / dt))):
                if valid(j) and shown[j] == shown[j + 1] == shown[j + 2] == shown[j + 3]:
                    return (j - i + 0.5) * dt
            return float("inf")
        return None

    def follow(events):
        for i in events:
            for j in range(i, min(n, i + int(5 / dt))):
                if all(not valid(m) or abs(shown[m] - pics[m]) < 0.1 for m in range(j, min(n, j + 4))) \
                        and valid(j):
                    return (j - i + 0.5) * dt
            return float("inf")
        return None

    after_seek = [shown[j] - pics[j] for i in seeks[:1]
                  for j in range(i + int(1 / dt), min(n, i + int(10 / dt))) if valid(j)]
    while_paused = [shown[j] - pics[j] for j in sorted(paused)[int(0.5 / dt):] if valid(j)]
    read = sum(1 for i in range(n) if pics[i] is not None and shown[i] is not None)
    return {
        "frames": n, "read": read, "steady": len(errors),
        "median": percentile([abs(e) for e in errors], 0.5),
        "p95": percentile([abs(e) for e in errors], 0.95),
        "bias": percentile(errors, 0.5),
        "back": back,
        "pause": stops(pauses), "seek": follow(seeks),
        "paused": percentile(while_paused, 0.5) if while_paused else None,
        "after_seek": percentile(after_seek, 0.5) if after_seek else None,
    }


def ms(v):
    if v is None:
        return "–"
    if v == float("inf"):
        return "> 5 s"
    return "%.0f ms" % (v * 1000) if abs(v) < 10 else "%.1f s" % v


def main():
    runs = sys.argv[1]
    print("| player | mode | rate | beside | median \\|shown − picture\\| | p95 | median signed "
          "| largest step back | pause followed | paused, signed | seek followed "
          "| signed, 1–10 s after the seek | frames read |")
    print("| --- | --- | ---: | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    order = {"mpv": 0, "vlc": 1, "chromium": 2, "firefox": 3, "totem": 4, "haruna": 5}
    names = sorted(os.listdir(runs), key=lambda t: (order.get(t.split("-")[0], 9), t))
    with concurrent.futures.ProcessPoolExecutor(max_workers=os.cpu_count()) as pool:
        results = pool.map(analyse, [os.path.join(runs, name) for name in names])
    for name, r in zip(names, results):
        player, mode, rate, load = (name.split("-") + ["idle"])[:4]
        try:
            with open(os.path.join(runs, name, "load")) as f:
                beside = "%s (load %s)" % ("all cores busy" if load == "busy" else "idle",
                                           f.read().strip())
        except OSError:
            beside = load
        if r is None:
            print("| %s | %s | %s× | %s | no recording | | | | | | | | |"
                  % (player, mode, rate, beside))
            continue
        print("| %s | %s | %s× | %s | %s | %s | %s | %s | %s | %s | %s | %s | %d/%d |" % (
            player, "window" if mode == "window" else "full screen", rate, beside, ms(r["median"]),
            ms(r["p95"]), ms(r["bias"]), ms(r["back"]), ms(r["pause"]), ms(r["paused"]),
            ms(r["seek"]), ms(r["after_seek"]), r["read"], r["frames"]))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
