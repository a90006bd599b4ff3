#!/usr/bin/env python3
"""Reads the GIF that the end-to-end GIF test recorded with giflib (the host's libgif, through
ctypes): its size, several frames, delays merged while the picture stayed (a frame longer than
one tick of 20 frames a second), the red and the blue of the blinking window, and an endless
loop right after the first frame's control extension.
Usage: check_gif_recording.py <file> <width> <height>."""
import ctypes
import sys

Byte = ctypes.c_ubyte


class ColorMap(ctypes.Structure):
    _fields_ = [("ColorCount", ctypes.c_int), ("BitsPerPixel", ctypes.c_int),
                ("SortFlag", ctypes.c_bool), ("Colors", ctypes.c_void_p)]


class ImageDesc(ctypes.Structure):
    _fields_ = [("Left", ctypes.c_int), ("Top", ctypes.c_int), ("Width", ctypes.c_int),
                ("Height", ctypes.c_int), ("Interlace", ctypes.c_bool),
                ("ColorMap", ctypes.POINTER(ColorMap))]


class Extension(ctypes.Structure):
    _fields_ = [("ByteCount", ctypes.c_int), ("Bytes", ctypes.POINTER(Byte)),
                ("Function", ctypes.c_int)]


class SavedImage(ctypes.Structure):
    _fields_ = [("ImageDesc", ImageDesc), ("RasterBits", ctypes.POINTER(Byte)),
                ("ExtensionBlockCount", ctypes.c_int),
                ("ExtensionBlocks", ctypes.POINTER(Extension))]


class GifFile(ctypes.Structure):
    _fields_ = [("SWidth", ctypes.c_int), ("SHeight", ctypes.c_int),
                ("SColorResolution", ctypes.c_int), ("SBackGroundColor", ctypes.c_int),
                ("AspectByte", Byte), ("SColorMap", ctypes.POINTER(ColorMap)),
                ("ImageCount", ctypes.c_int), ("Image", ImageDesc),
                ("SavedImages", ctypes.POINTER(SavedImage)), ("ExtensionBlockCount", ctypes.c_int),
                ("ExtensionBlocks", ctypes.POINTER(Extension)), ("Error", ctypes.c_int),
                ("UserData", ctypes.c_void_p), ("Private", ctypes.c_void_p)]


class ControlBlock(ctypes.Structure):
    _fields_ = [("DisposalMode", ctypes.c_int), ("UserInputFlag", ctypes.c_bool),
                ("DelayTime", ctypes.c_int), ("TransparentColor", ctypes.c_int)]


GifColorType = Byte * 3


def colours_of(gif, image):
    cmap = image.ImageDesc.ColorMap or gif.contents.SColorMap
    table = ctypes.cast(cmap.contents.Colors, ctypes.POINTER(GifColorType))
    w, h = image.ImageDesc.Width, image.ImageDesc.Height
    used = {image.RasterBits[i] for i in range(0, w * h, 7)}
    return {tuple(table[i]) for i in used}


def near(c, want):
    return all(abs(a - b) <= 24 for a, b in zip(c, want))


def main():
    name, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    gif_lib = ctypes.CDLL("libgif.so.7")
    gif_lib.DGifOpenFileName.restype = ctypes.POINTER(GifFile)
    error = ctypes.c_int(0)
    gif = gif_lib.DGifOpenFileName(name.encode(), ctypes.byref(error))
    if not gif:
        sys.exit(f"giflib cannot open {name}: error {error.value}")
    if gif_lib.DGifSlurp(gif) != 1:
        sys.exit(f"giflib cannot read {name}")
    g = gif.contents
    delays, colours, loops, loop_after_control = [], set(), None, False
    for i in range(g.ImageCount):
        gcb = ControlBlock()
        if gif_lib.DGifSavedExtensionToGCB(gif, i, ctypes.byref(gcb)) != 1:
            sys.exit(f"frame {i} has no graphic control extension")
        delays.append(gcb.DelayTime)
        image = g.SavedImages[i]
        colours |= colours_of(gif, image)
        blocks = [image.ExtensionBlocks[e] for e in range(image.ExtensionBlockCount)]
        for e, block in enumerate(blocks[:-1]):
            if block.Function == 0xFF and bytes(block.Bytes[:block.ByteCount]) == b"NETSCAPE2.0":
                data = blocks[e + 1]
                loops = data.Bytes[1] | data.Bytes[2] << 8
                loop_after_control = i == 0 and e > 0 and blocks[0].Function == 0xF9
    size = (g.SWidth, g.SHeight)
    gif_lib.DGifCloseFile(gif, ctypes.byref(error))
    red = any(near(c, (220, 40, 40)) for c in colours)
    blue = any(near(c, (40, 60, 220)) for c in colours)
    print(f"{name}: {size[0]}x{size[1]}, {len(delays)} frames, delays {delays}, loops {loops}, "
          f"red {red}, blue {blue}")
    problems = []
    if size != (width, height):
        problems.append(f"size {size}, expected {(width, height)}")
    if len(delays) < 2:
        problems.append("fewer than two frames")
    if not delays or max(delays) <= 5:
        problems.append("no merged frame")
    if not (red and blue):
        problems.append("the two colours of the window are not both there")
    if loops != 0 or not loop_after_control:
        problems.append("no endless loop after frame 0's control extension")
    sys.exit("; ".join(problems) if problems else 0)


main()
