#!/usr/bin/env python3
"""Checks the built Orvane.exe with MinGW's binutils.

    check_executable.py ORVANE_EXE OBJDUMP WINDRES VERSION

objdump gives the subsystem and the DLL imports; windres copies the .rsrc
section into a .res file, whose icon group, icons, version information and
manifest are then read here. Prints what fails and exits 1 if anything did.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
ICON_SIZES = [16, 32, 128, 256]
VERSION_STRINGS = {
    "CompanyName": "orvane",
    "FileDescription": "Orvane",
    "ProductName": "Orvane",
}
MINGW_RUNTIME_DLLS = ("libstdc++", "libgcc", "libwinpthread")

failures = []


def check(condition, what):
    print(("ok:   " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)
    return condition


def align4(offset):
    return (offset + 3) & ~3


def read_name(data, offset):
    """A resource type or name: 0xFFFF and a number, or a NUL-terminated UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, offset)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def read_res(path):
    """The entries of a .res file as (type, name, data)."""
    with open(path, "rb") as file:
        data = file.read()
    entries, offset = [], 0
    while offset + 8 <= len(data):
        data_size, header_size = struct.unpack_from("<II", data, offset)
        kind, position = read_name(data, offset + 8)
        name, _ = read_name(data, position)
        body = data[offset + header_size:offset + header_size + data_size]
        if data_size:
            entries.append((kind, name, body))
        offset = align4(offset + header_size + data_size)
    return entries


def version_block(data, offset):
    """One node of the version information tree: (key, value, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
    end_of_key = offset + 6
    while struct.unpack_from("<H", data, end_of_key)[0] != 0:
        end_of_key += 2
    key = data[offset + 6:end_of_key].decode("utf-16-le")
    position = align4(end_of_key + 2)
    size = value_length * 2 if is_text else value_length
    value = data[position:position + size]
    if is_text:
        value = value.decode("utf-16-le").rstrip("\0")
    position = align4(position + size)
    children = []
    while position < offset + length:
        child = version_block(data, position)
        children.append(child)
        position = align4(child[3])
    return key, value, children, offset + length


def check_headers(exe, objdump):
    headers = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    check(re.search(r"^Subsystem\s+0*2\s+\(Windows GUI\)", headers, re.M) is not None, "subsystem is 2 (Windows GUI)")
    dlls = [name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)]
    bundled = [dll for dll in dlls if dll.startswith(MINGW_RUNTIME_DLLS)]
    check(dlls and not bundled, f"imports only system DLLs ({', '.join(dlls)})")


def check_icons(entries):
    groups = [body for kind, _, body in entries if kind == RT_GROUP_ICON]
    icons = {name: body for kind, name, body in entries if kind == RT_ICON}
    if not check(len(groups) == 1, "one icon group"):
        return
    _, kind, count = struct.unpack_from("<HHH", groups[0], 0)
    sizes = []
    for index in range(count):
        width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", groups[0], 6 + 14 * index)
        pixels = width or 256
        sizes.append(pixels)
        image = icons.get(icon_id, b"")
        check(bits == 32 and len(image) == size and (height or 256) == pixels, f"{pixels} px icon: 32 bits per pixel")
        if pixels == 256:
            width_png, height_png, depth, color = struct.unpack_from(">IIBB", image, 16)
            check(image.startswith(PNG_SIGNATURE) and (width_png, height_png, depth, color) == (256, 256, 8, 6),
                  "256 px icon stored as a 256x256 RGBA PNG")
        else:
            header, dib_width, dib_height, _, dib_bits = struct.unpack_from("<IiiHH", image, 0)
            check((header, dib_width, dib_height, dib_bits) == (40, pixels, 2 * pixels, 32),
                  f"{pixels} px icon stored as a 32-bit bitmap")
    check(kind == 1 and sizes == ICON_SIZES, f"icon sizes {sizes} are {ICON_SIZES}")


def check_version(entries, version):
    versions = [body for kind, _, body in entries if kind == RT_VERSION]
    if not check(len(versions) == 1, "one version resource"):
        return
    key, fixed, children, _ = version_block(versions[0], 0)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
    check(key == "VS_VERSION_INFO" and signature == 0xFEEF04BD, "version resource is well formed")
    major, minor, patch = (int(part) for part in version.split("."))
    fields = ((major << 16) | minor, patch << 16)
    check((file_ms, file_ls) == fields, f"file version {version}.0")
    check((product_ms, product_ls) == fields, f"product version {version}.0")
    strings = {}
    for child_key, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, values, _ in tables:
                strings.update({name: value for name, value, _, _ in values})
    for name, expected in {**VERSION_STRINGS, "FileVersion": version, "ProductVersion": version}.items():
        check(strings.get(name) == expected, f'{name} is "{expected}" (found {strings.get(name)!r})')


def check_manifest(entries):
    manifests = [(name, body) for kind, name, body in entries if kind == RT_MANIFEST]
    if not check(len(manifests) == 1 and manifests[0][0] == 1, "one manifest, with id 1"):
        return
    namespace = "{urn:schemas-microsoft-com:asm.v1}"
    root = ElementTree.fromstring(manifests[0][1])
    dependencies = root.findall(f".//{namespace}dependency")
    if not check(len(dependencies) == 1, "the manifest has exactly one dependency"):
        return
    identity = dependencies[0].find(f"{namespace}dependentAssembly/{namespace}assemblyIdentity")
    attributes = identity.attrib if identity is not None else {}
    expected = {"name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                "processorArchitecture": "*", "language": "*"}
    check(all(attributes.get(key) == value for key, value in expected.items()),
          f"the dependency is Common Controls 6.0.0.0 for any architecture and language ({attributes})")
    check_dpi_awareness(root)


def check_dpi_awareness(manifest):
    """Per-monitor DPI awareness, else Windows stretches the window's bitmap on scaled displays."""
    settings = "{urn:schemas-microsoft-com:asm.v3}application/{urn:schemas-microsoft-com:asm.v3}windowsSettings"
    aware = manifest.find(f"{settings}/{{http://schemas.microsoft.com/SMI/2005/WindowsSettings}}dpiAware")
    awareness = manifest.find(f"{settings}/{{http://schemas.microsoft.com/SMI/2016/WindowsSettings}}dpiAwareness")
    aware_text = (aware.text or "").strip().lower() if aware is not None else None
    check(aware_text == "true/pm", f"dpiAware is true/pm for Windows 8.1 (found {aware_text!r})")
    modes = [mode.strip().lower() for mode in (awareness.text or "").split(",")] if awareness is not None else []
    check(modes[:1] == ["permonitorv2"], f"dpiAwareness asks for PerMonitorV2 first (found {modes})")


def main(exe, objdump, windres, version):
    check(os.path.basename(exe) == "Orvane.exe", f"the program is named Orvane.exe ({os.path.basename(exe)})")
    check_headers(exe, objdump)
    with tempfile.TemporaryDirectory() as scratch:
        res = os.path.join(scratch, "orvane.res")
        subprocess.run([windres, "--input-format=coff", "--output-format=res", "-i", exe, "-o", res], check=True)
        entries = read_res(res)
    check_icons(entries)
    check_version(entries, version)
    check_manifest(entries)
    print(f"{len(failures)} check(s) failed" if failures else "every check passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit("usage: check_executable.py ORVANE_EXE OBJDUMP WINDRES VERSION")
    sys.exit(main(*sys.argv[1:]))
