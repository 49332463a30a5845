// Windows code page numbers, as Outlook files and RTF name them, to encoding labels that
// our TextDecoder knows. Anything unknown reads as windows-1252, as Outlook itself falls back.

const labels = new Map([
  [437, 'ibm866'], [866, 'ibm866'], [874, 'windows-874'],
  [932, 'shift_jis'], [936, 'gbk'], [949, 'euc-kr'], [950, 'big5'],
  [1200, 'utf-16le'], [1201, 'utf-16be'],
  [1250, 'windows-1250'], [1251, 'windows-1251'], [1252, 'windows-1252'], [1253, 'windows-1253'],
  [1254, 'windows-1254'], [1255, 'windows-1255'], [1256, 'windows-1256'], [1257, 'windows-1257'],
  [1258, 'windows-1258'], [10000, 'macintosh'], [10007, 'x-mac-cyrillic'],
  [20127, 'us-ascii'], [20866, 'koi8-r'], [21866, 'koi8-u'],
  [28591, 'iso-8859-1'], [28592, 'iso-8859-2'], [28593, 'iso-8859-3'], [28594, 'iso-8859-4'],
  [28595, 'iso-8859-5'], [28596, 'iso-8859-6'], [28597, 'iso-8859-7'], [28598, 'iso-8859-8'],
  [28599, 'iso-8859-9'], [28603, 'iso-8859-13'], [28605, 'iso-8859-15'], [38598, 'iso-8859-8-i'],
  [50220, 'iso-2022-jp'], [50221, 'iso-2022-jp'], [50222, 'iso-2022-jp'], [51932, 'euc-jp'],
  [51936, 'gbk'], [51949, 'euc-kr'], [54936, 'gb18030'], [65001, 'utf-8'],
]);

export function codepageLabel(codepage) {
  return labels.get(Number(codepage)) || 'windows-1252';
}

// A decoder for a label, windows-1252 when the label is unknown.
export function decoderFor(label) {
  try {
    return new TextDecoder(label);
  } catch (error) {
    return new TextDecoder('windows-1252');
  }
}

export function decodeCodepage(bytes, codepage) {
  return decoderFor(codepageLabel(codepage)).decode(bytes);
}
