// The pack's pictures, decoded by the browser: each PNG of the pack before the start-up, then
// handed to the show's loader, which asks for them by their bytes (picture_png_web.cpp,
// through findPicture, copyPicture and pictureError on Module). Only 8-bit grey or RGB
// without transparency is taken, where the browser's pixels are exact; anything else is
// refused with the reason.
'use strict';

const pictures = [];
const pictureErrors = [];

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

function pngProblem(bytes) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (bytes.length < 33 || signature.some((v, i) => bytes[i] !== v)) return 'not a PNG file (wrong signature)';
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const depth = bytes[24], colourType = bytes[25];
  if (depth !== 8 || (colourType !== 0 && colourType !== 2))
    return `PNG of bit depth ${depth}, colour type ${colourType}: the web edition reads 8-bit grey and RGB only`;
  for (let p = 8; p + 8 <= bytes.length;) {
    const length = view.getUint32(p);
    const type = String.fromCharCode(bytes[p + 4], bytes[p + 5], bytes[p + 6], bytes[p + 7]);
    if (type === 'tRNS') return 'PNG with transparency: the web edition reads opaque pictures only';
    p += 12 + length;
  }
  return null;
}

async function decodePicture(bytes) {
  const problem = pngProblem(bytes);
  if (problem) { pictureErrors.push({ bytes, problem }); return; }
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                         { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const scratch = document.createElement('canvas');
  scratch.width = bitmap.width;
  scratch.height = bitmap.height;
  const c = scratch.getContext('2d', { willReadFrequently: true });
  c.drawImage(bitmap, 0, 0);
  const rgba = c.getImageData(0, 0, bitmap.width, bitmap.height).data;
  pictures.push({ bytes, width: bitmap.width, height: bitmap.height, rgba });
  bitmap.close();
}

// ---- The show's loader's calls (picture_png_web.cpp).
function findPicture(bytes) {
  for (let i = 0; i < pictures.length; ++i)
    if (sameBytes(pictures[i].bytes, bytes)) return { index: i, width: pictures[i].width, height: pictures[i].height };
  return null;
}

function copyPicture(index, out) {
  const { rgba, width, height } = pictures[index];
  const words = Module.HEAPU32;
  const base = out >> 2;
  for (let i = 0, n = width * height; i < n; ++i)
    words[base + i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];  // 0x00RRGGBB
}

function pictureError(bytes) {
  const e = pictureErrors.find((x) => sameBytes(x.bytes, bytes));
  return e ? e.problem : 'picture not decoded by the page';
}
