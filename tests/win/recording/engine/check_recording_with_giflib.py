#!/usr/bin/env python3
"""Reads the GIF of the Wine recording test with giflib (the host's libgif, through ctypes):
the frame count, the sum of the delays in hundredths and the loop extension after the first
frame's control extension. Usage: check_recording_with_giflib.py <file> <frames> <delay sum>
<tolerance>."""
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


def main():
    name, frames, delays, tolerance = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    gif_lib = ctypes.CDLL("libgif.so.7")
    gif_lib.DGifOpenFileName.restype = ctypes.POINTER(GifFile)
    error = ctypes.c_int(0)
    gif = gif_lib.DGifOpenFileName(name.encode(), ctypes.byref(error))
    if not gif:
        sys.exit(f"giflib cannot open {name}: error {error.value}")
    if gif_lib.DGifSlurp(gif) != 1:
        sys.exit(f"giflib cannot read {name}")
    g = gif.contents
    total, loops, loop_after_control = 0, None, False
    for i in range(g.ImageCount):
        gcb = ControlBlock()
        if gif_lib.DGifSavedExtensionToGCB(gif, i, ctypes.byref(gcb)) != 1:
            sys.exit(f"frame {i} has no graphic control extension")
        total += gcb.DelayTime
        image = g.SavedImages[i]
        blocks = [image.ExtensionBlocks[e] for e in range(image.ExtensionBlockCount)]
        for e, block in enumerate(blocks[:-1]):
            if block.Function == 0xFF and bytes(block.Bytes[:block.ByteCount]) == b"NETSCAPE2.0":
                data = blocks[e + 1]
                loops = data.Bytes[1] | data.Bytes[2] << 8
                loop_after_control = i == 0 and e > 0 and blocks[0].Function == 0xF9
    gif_lib.DGifCloseFile(gif, ctypes.byref(error))
    print(f"{name}: {g.ImageCount} frames, delays {total} hundredths, loops {loops}")
    ok = g.ImageCount == frames and abs(total - delays) <= tolerance and loops == 0 and loop_after_control
    sys.exit(0 if ok else f"expected {frames} frames, delays {delays}±{tolerance}, an endless loop after frame 0's control extension")


main()
