#!/bin/sh
# Remakes the picture files of the length reader's tests (ImageMagick 6 and libjpeg-turbo's
# cjpeg). The two thumbnail files put a JPEG thumbnail into baseline.jpg: one in a JFXX
# APP0 segment, one in an Exif APP1 segment.
set -e
cd "$(dirname "$0")"
convert -size 96x72 -seed 7 plasma:red-blue src.ppm
convert src.ppm -quality 80 baseline.jpg
convert src.ppm -quality 80 -interlace Plane progressive.jpg
convert src.ppm -quality 80 -sampling-factor 4:4:4 baseline444.jpg
convert src.ppm -colorspace Gray -quality 80 gray.jpg
convert src.ppm -colorspace CMYK -quality 80 cmyk.jpg
cjpeg -restart 1 -quality 80 src.ppm > restart.jpg
cjpeg -progressive -restart 2 -quality 80 src.ppm > progressive-restart.jpg
cjpeg -arithmetic -quality 80 src.ppm > arithmetic.jpg
convert -size 40x30 -seed 7 plasma:green-yellow src.ppm
convert src.ppm -type TrueColor BMP3:rgb24.bmp
convert src.ppm -resize 41x29! -type TrueColor BMP3:rgb24-odd.bmp
convert src.ppm -colors 200 -type Palette BMP3:palette8.bmp
convert -size 96x72 gradient:red-blue -colors 8 -type Palette -compress RLE BMP3:rle8.bmp
convert src.ppm -colors 16 -type Palette BMP3:palette4.bmp
convert src.ppm -monochrome BMP3:mono.bmp
convert src.ppm -alpha set -channel A -fx 0.5 BMP:argb32.bmp
convert src.ppm BMP2:os2.bmp
rm src.ppm
python3 - <<'PY'
import struct
base = open('baseline.jpg', 'rb').read()
thumb = open('gray.jpg', 'rb').read()
app0 = struct.unpack('>H', base[4:6])[0] + 2
def put(segment):
    return base[:2 + app0] + segment + base[2 + app0:]
body = b'JFXX\0\x10' + thumb
open('jfxx-thumbnail.jpg', 'wb').write(put(b'\xff\xe0' + struct.pack('>H', len(body) + 2) + body))
tiff = b'II*\0' + struct.pack('<IHI', 8, 0, 14) + struct.pack('<H', 3)
tiff += struct.pack('<HHII', 0x103, 3, 1, 6) + struct.pack('<HHII', 0x201, 4, 1, 56)
tiff += struct.pack('<HHII', 0x202, 4, 1, len(thumb)) + struct.pack('<I', 0) + thumb
body = b'Exif\0\0' + tiff
open('exif-thumbnail.jpg', 'wb').write(put(b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body))
PY
