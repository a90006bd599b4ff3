"""Reads a GIF whole with giflib (the host's libgif, through ctypes), so that the Python checks of
our recordings judge them by another decoder than ours: giflib's structures, the graphic control
block of a frame, and the loop extension."""
import ctypes
import sys

Byte = ctypes.c_ubyte
GifColorType = Byte * 3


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


class SlurpedGif:
    """A GIF read whole by DGifSlurp; exits the script with giflib's reason where it cannot.
    Use it in a with block: giflib's memory is freed on leaving it."""

    def __init__(self, name):
        self.name = name
        self.lib = ctypes.CDLL("libgif.so.7")
        self.lib.DGifOpenFileName.restype = ctypes.POINTER(GifFile)
        error = ctypes.c_int(0)
        self.handle = self.lib.DGifOpenFileName(name.encode(), ctypes.byref(error))
        if not self.handle:
            sys.exit(f"giflib cannot open {name}: error {error.value}")
        if self.lib.DGifSlurp(self.handle) != 1:
            sys.exit(f"giflib cannot read {name}")
        self.gif = self.handle.contents

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        error = ctypes.c_int(0)
        self.lib.DGifCloseFile(self.handle, ctypes.byref(error))

    def delay(self, frame):
        """The frame's delay in hundredths; a frame without a control extension ends the check."""
        gcb = ControlBlock()
        if self.lib.DGifSavedExtensionToGCB(self.handle, frame, ctypes.byref(gcb)) != 1:
            sys.exit(f"frame {frame} has no graphic control extension")
        return gcb.DelayTime

    def colours(self, frame, step=7):
        """The colours of every step-th pixel of the frame, from its own map or the global one."""
        image = self.gif.SavedImages[frame]
        cmap = image.ImageDesc.ColorMap or self.gif.SColorMap
        table = ctypes.cast(cmap.contents.Colors, ctypes.POINTER(GifColorType))
        w, h = image.ImageDesc.Width, image.ImageDesc.Height
        used = {image.RasterBits[i] for i in range(0, w * h, step)}
        return {tuple(table[i]) for i in used}

    def loop(self):
        """(loop count, whether it stands in frame 0 after that frame's control extension) of
        the last NETSCAPE2.0 extension; (None, False) where there is none."""
        loops, after_control = None, False
        for i in range(self.gif.ImageCount):
            image = self.gif.SavedImages[i]
            blocks = [image.ExtensionBlocks[e] for e in range(image.ExtensionBlockCount)]
            for e, block in enumerate(blocks[:-1]):
                if block.Function == 0xFF and bytes(block.Bytes[:block.ByteCount]) == b"NETSCAPE2.0":
                    data = blocks[e + 1]
                    loops = data.Bytes[1] | data.Bytes[2] << 8
                    after_control = i == 0 and e > 0 and blocks[0].Function == 0xF9
        return loops, after_control
