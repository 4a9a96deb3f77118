#!/usr/bin/env python3
"""Writes the placeholder images of examples/images.

Every line of an image names the file and counts up, so an image that
arrives with a packet lost, doubled or out of order differs from its source.
The sizes end in part of a packet on purpose. Run it again after changing a
size; the output is the same on every run.
"""
import pathlib
import sys

IMAGES = {
    "bootloader/u-boot.bin": 131333,
    "android/zImage": 262001,
    "android/ramdisk-uboot.img": 65555,
    "android/system.img": 524287,
    "android/userdata.img": 33333,
    "android/userdata-4g.img": 34444,
    "android/userdata-8g.img": 35555,
    "android/userdata-16g.img": 36666,
    "linux/zImage": 262145,
    "linux/ramdisk.img": 49999,
    "linux/rootfs.img": 524999,
    "ubuntu/zImage": 262147,
    "ubuntu/ramdisk.img": 49001,
    "ubuntu/rootfs.img": 393217,
    "wince/eboot.nb0": 65537,
    "wince/logo.bmp": 16385,
    "wince/NK.bin": 393219,
    "userbin/led.bin": 8191,
    "userbin/hyperload.bin": 32769,
}


def content(name, size):
    lines = []
    length = 0
    number = 0
    while length < size:
        line = f"{name} {number:08d} placeholder image, not a real one\n"
        lines.append(line)
        length += len(line)
        number += 1
    return "".join(lines).encode("ascii")[:size]


def main():
    here = pathlib.Path(__file__).resolve().parent.parent / "examples" / "images"
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here
    for name, size in IMAGES.items():
        path = target / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content(name, size))


if __name__ == "__main__":
    main()
