"""The pixels of a 32-bit BMP the stand-in hall saves (bottom-up or top-down)."""
import struct


class Bmp:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        self.offset, = struct.unpack_from("<I", self.data, 10)
        self.width, height = struct.unpack_from("<ii", self.data, 18)
        self.top_down, self.height = height < 0, abs(height)

    def px(self, x, y):
        """(red, green, blue) at x, y counted from the top left."""
        row = y if self.top_down else self.height - 1 - y
        at = self.offset + (row * self.width + x) * 4
        b, g, r, _ = self.data[at:at + 4]
        return r, g, b
