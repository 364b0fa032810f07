"""The parts of a Windows shortcut (.lnk, [MS-SHLLINK]) a user sees: target, working directory, icon."""
import struct

HAS_TARGET_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80
HEADER_SIZE = 0x4C
LOCAL_BASE_PATH_OFFSET_FIELD = 16


def read_shortcut(path):
    """A dict with "target" (the local base path), "working_dir", "arguments" and "icon" (None when absent)."""
    with open(path, "rb") as file:
        data = file.read()
    (size,) = struct.unpack_from("<I", data, 0)
    if size != HEADER_SIZE:
        raise ValueError(f"{path} is not a shortcut")
    (flags,) = struct.unpack_from("<I", data, 0x14)
    offset = HEADER_SIZE
    if flags & HAS_TARGET_ID_LIST:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    result = {"target": None, "working_dir": None, "arguments": None, "icon": None}
    if flags & HAS_LINK_INFO:
        (info_size,) = struct.unpack_from("<I", data, offset)
        (base_path_offset,) = struct.unpack_from("<I", data, offset + LOCAL_BASE_PATH_OFFSET_FIELD)
        if base_path_offset:
            start = offset + base_path_offset
            result["target"] = data[start:data.index(b"\0", start)].decode("latin-1")  # the ANSI code page; our paths are ASCII
        offset += info_size
    unit = 2 if flags & IS_UNICODE else 1
    for flag, name in ((HAS_NAME, None), (HAS_RELATIVE_PATH, None), (HAS_WORKING_DIR, "working_dir"),
                       (HAS_ARGUMENTS, "arguments"), (HAS_ICON_LOCATION, "icon")):
        if flags & flag:
            (count,) = struct.unpack_from("<H", data, offset)
            text = data[offset + 2:offset + 2 + count * unit]
            offset += 2 + count * unit
            if name:
                # Some writers count the terminating NUL as well.
                result[name] = text.decode("utf-16-le" if unit == 2 else "latin-1").rstrip("\0")
    return result
