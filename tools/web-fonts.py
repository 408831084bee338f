#!/usr/bin/python3
"""Fonts for the browser build: Noto Sans as it is, and the three faces of Noto Sans CJK the game uses
(Japanese, Korean, simplified Chinese, at the collection's own indices 0, 1 and 2) cut down to the
characters its texts hold, in one collection of the same name. The full collection is about 19 MB,
past what a page may download."""
import shutil
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

FACES = 3  # JP, KR, SC: the faces the game opens


def characters(strings: Path) -> str:
    text = strings.read_text(encoding="utf-8")
    chars = set(text)
    # Everything typed or shown besides the table: printable ASCII, Latin-1, and CJK punctuation.
    chars.update(chr(c) for c in range(0x20, 0x7F))
    chars.update(chr(c) for c in range(0xA0, 0x100))
    chars.update(chr(c) for c in range(0x3000, 0x3040))
    chars.update(chr(c) for c in range(0xFF01, 0xFF5F))
    chars.update("…–—‘’“”•·")
    return "".join(sorted(c for c in chars if c.isprintable()))


def main() -> int:
    if len(sys.argv) != 5:
        print("usage: web-fonts.py STRINGS.csv NOTO_DIR_TTF NOTO_DIR_OTF OUT_DIR", file=sys.stderr)
        return 2
    strings, ttf_dir, otf_dir, out = (Path(a) for a in sys.argv[1:])
    (out / "truetype").mkdir(parents=True, exist_ok=True)
    (out / "opentype").mkdir(parents=True, exist_ok=True)
    shutil.copyfile(ttf_dir / "NotoSans-Regular.ttf", out / "truetype" / "NotoSans-Regular.ttf")
    text = characters(strings)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.layout_features = ["*"]
    options.hinting = False
    faces = []
    for index in range(FACES):
        font = TTFont(otf_dir / "NotoSansCJK-Regular.ttc", fontNumber=index, lazy=False)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=text)
        subsetter.subset(font)
        faces.append(font)
    collection = TTCollection()
    collection.fonts = faces
    collection.save(out / "opentype" / "NotoSansCJK-Regular.ttc")
    return 0


if __name__ == "__main__":
    sys.exit(main())
