// Windows code page numbers, as Outlook files and RTF name them, to encoding names that our
// TextDecoder knows. The host answers from the native engine's table, so the two engines
// cannot read a code page differently; anything unknown reads as windows-1252, as Outlook
// itself falls back.
const hostCodepageEncoding = globalThis.__lw_codepageEncoding;

export function codepageLabel(codepage) {
  return hostCodepageEncoding(Number(codepage));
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

// The Windows ANSI code page of a locale id (LCID), 0 for a locale without one; from the
// native engine's table, like the code pages above.
const hostLocaleCodepage = globalThis.__lw_localeCodepage;

export function ansiCodepageOfLocale(localeId) {
  return hostLocaleCodepage(Number(localeId));
}
