"""Conversions through glibc's iconv, called with ctypes (the generators read code pages that
Python has no codec for from it)."""

import ctypes
import ctypes.util

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = (ctypes.c_char_p, ctypes.c_char_p)
_SIZE_P = ctypes.POINTER(ctypes.c_size_t)
_CHAR_PP = ctypes.POINTER(ctypes.c_char_p)
_libc.iconv.argtypes = (ctypes.c_void_p, _CHAR_PP, _SIZE_P, _CHAR_PP, _SIZE_P)
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv_close.argtypes = (ctypes.c_void_p,)
_FAILED = ctypes.c_size_t(-1).value
_OUTPUT_SIZE = 64


class Iconv:
    """One conversion from a glibc charset to another; use it in a with statement."""

    def __init__(self, to_charset, from_charset):
        handle = _libc.iconv_open(to_charset.encode(), from_charset.encode())
        if handle is None or handle == ctypes.c_void_p(-1).value:
            raise LookupError(f"glibc iconv cannot convert {from_charset} to {to_charset}")
        self._handle = handle

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        _libc.iconv_close(self._handle)
        self._handle = None

    def convert(self, data):
        """The converted bytes of data, or None when iconv rejects any of it (each call starts
        from the initial shift state)."""
        source = ctypes.create_string_buffer(bytes(data), len(data))
        target = ctypes.create_string_buffer(_OUTPUT_SIZE)
        in_p = ctypes.c_char_p(ctypes.addressof(source))
        in_left = ctypes.c_size_t(len(data))
        out_p = ctypes.c_char_p(ctypes.addressof(target))
        out_left = ctypes.c_size_t(_OUTPUT_SIZE)
        _libc.iconv(self._handle, None, None, None, None)
        result = _libc.iconv(self._handle, ctypes.byref(in_p), ctypes.byref(in_left),
                             ctypes.byref(out_p), ctypes.byref(out_left))
        if result == _FAILED or in_left.value != 0:
            return None
        if _libc.iconv(self._handle, None, None, ctypes.byref(out_p),
                       ctypes.byref(out_left)) == _FAILED:
            return None
        return target.raw[:_OUTPUT_SIZE - out_left.value]


class IconvCodec:
    """Decoding and encoding single characters of a glibc charset; use it in a with statement."""

    def __init__(self, charset):
        self._decoder = Iconv("UTF-32BE", charset)
        self._encoder = Iconv(charset, "UTF-32BE")

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self._decoder.__exit__(*exception)
        self._encoder.__exit__(*exception)

    def decode(self, data):
        """The code points that data decodes to (a list), or None when iconv rejects it."""
        text = self._decoder.convert(data)
        if text is None:
            return None
        return [int.from_bytes(text[i:i + 4], "big") for i in range(0, len(text), 4)]

    def encode(self, code):
        """The bytes of one code point, or None when the charset has none."""
        return self._encoder.convert(code.to_bytes(4, "big"))
