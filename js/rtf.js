// Outlook's compressed RTF bodies: undoing the LZFu compression, then taking out the HTML
// or plain text that the RTF encapsulates.
import { codepageLabel, decoderFor } from './codepages.js';

const prologue =
  '{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript ' +
  '\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par ' +
  '\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx';

function u32(bytes, at) {
  return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}

// No decompressed body is longer than this, whatever its header declares: the largest Outlook
// file the preview opens. Past it a stream of back references only repeats itself.
const maxDecompressedBytes = 64 * 1024 * 1024;

// The most that `count` bytes after the header can make: a control byte and eight back
// references of two bytes, each for at most 17 bytes, is 136 bytes from 17. The stream stops
// there whatever its header declares, which is also all the output it needs room for.
function mostFrom(count) { return 8 * Math.max(count, 0); }

// Throws an Error whose message is the reason when the header is not one we know. With
// maxOutput, at most that many bytes from the start (0 checks the header alone).
export function decompressRTF(bytes, maxOutput = maxDecompressedBytes) {
  maxOutput = Math.min(maxOutput, maxDecompressedBytes);
  if (bytes.length < 16) {
    throw new Error('compressed RTF stream is ' + bytes.length + ' bytes, need at least a 16-byte header');
  }
  const compressedSize = u32(bytes, 0);
  const rawSize = u32(bytes, 4);
  const magic = u32(bytes, 8);
  if (magic === 0x414c454d) {
    // "MELA": stored as is.
    return bytes.subarray(16, Math.min(rawSize + 16, bytes.length, 16 + maxOutput));
  }
  if (magic !== 0x75465a4c) {
    throw new Error('unknown compressed-RTF magic 0x' + magic.toString(16).padStart(8, '0'));
  }
  const end = compressedSize > 12 && compressedSize + 4 < bytes.length ? compressedSize + 4 : bytes.length;
  const limit = Math.min(rawSize > 0 ? rawSize : Infinity, maxOutput, mostFrom(end - 16));
  const dictionary = new Uint8Array(4096);
  for (let i = 0; i < prologue.length; i++) dictionary[i] = prologue.charCodeAt(i);
  let write = prologue.length;
  const out = new Uint8Array(limit);
  let length = 0;
  let at = 16;
  decompress: while (at < end && length < limit) {
    const control = bytes[at++];
    for (let bit = 0; bit < 8 && at < end && length < limit; bit++) {
      if ((control & (1 << bit)) === 0) {
        const byte = bytes[at++];
        out[length++] = byte;
        dictionary[write] = byte;
        write = (write + 1) & 4095;
        continue;
      }
      if (at + 1 >= end) break decompress;
      const token = (bytes[at] << 8) | bytes[at + 1];
      at += 2;
      const offset = token >> 4;
      if (offset === write) break decompress;
      // What the limit cuts off is never read, so the dictionary need not have it either.
      const count = Math.min((token & 15) + 2, limit - length);
      for (let i = 0; i < count; i++) {
        const byte = dictionary[(offset + i) & 4095];
        out[length++] = byte;
        dictionary[write] = byte;
        write = (write + 1) & 4095;
      }
    }
  }
  return out.subarray(0, length);
}

// How many bytes from the start of an RTF body tell whether it encapsulates HTML.
const modeBytes = 8192;

// What a compressed RTF body adds beside the plain and HTML bodies already found, and whether
// it was cut at the ceiling (`stoppedAtCeiling`). A body
// that cannot be shown is not decompressed: the header alone is checked when both are there,
// and only the start when just an HTML body could be added. Throws as decompressRTF does.
export function rtfBodies(compressed, text, html) {
  if (text && html) {
    decompressRTF(compressed, 0);
    return {};
  }
  if (text && !isHtmlEncapsulated(decompressRTF(compressed, modeBytes))) return {};
  const body = decompressRTF(compressed);
  const bodies = deEncapsulate(body);
  // Said by the caller, with the part the body belongs to.
  bodies.stoppedAtCeiling = body.length === maxDecompressedBytes && u32(compressed, 4) !== maxDecompressedBytes;
  return bodies;
}

export const rtfCeilingWarning =
  'compressed RTF body is longer than 64 MiB once decompressed; only its first 64 MiB were read';

const skipDestinations = new Set([
  'fonttbl', 'colortbl', 'colorschememapping', 'stylesheet', 'listtable', 'listoverridetable', 'revtbl',
  'rsidtable', 'rsidtbl', 'filetbl', 'info', 'pntext', 'pntxta', 'pntxtb', 'generator', 'themedata',
  'latentstyles', 'datastore', 'xmlnstbl', 'mmathPr', 'objdata', 'pict',
]);

const symbolText = new Map([
  ['par', '\r\n'], ['line', '\r\n'], ['tab', '\t'], ['lquote', '\u2018'], ['rquote', '\u2019'],
  ['ldblquote', '\u201c'], ['rdblquote', '\u201d'], ['bullet', '\u2022'], ['endash', '\u2013'],
  ['emdash', '\u2014'], ['emspace', ' '], ['enspace', ' '], ['qmspace', ' '],
]);

const maxGroups = 65536;

// The bytes that are text wherever they stand: all but line breaks, braces and backslashes.
const plainText = new Uint8Array(256).fill(1);
for (const b of [0x0a, 0x0d, 0x7b, 0x7d, 0x5c]) plainText[b] = 0;

function latin(bytes, from, to) {
  let text = '';
  for (let i = from; i < to; i++) text += String.fromCharCode(bytes[i]);
  return text;
}

function isLetter(b) {
  return (b >= 0x41 && b <= 0x5a) || (b >= 0x61 && b <= 0x7a);
}

function isDigit(b) {
  return b >= 0x30 && b <= 0x39;
}

function isWordChar(b) {
  return isLetter(b) || isDigit(b) || b === 0x5f;
}

function hexValue(b) {
  if (isDigit(b)) return b - 0x30;
  if (b >= 0x41 && b <= 0x46) return b - 0x37;
  if (b >= 0x61 && b <= 0x66) return b - 0x57;
  return -1;
}

function isHtmlEncapsulated(bytes) {
  const head = latin(bytes, 0, Math.min(bytes.length, 8192));
  const first = head.slice(0, 4096);
  for (let at = first.indexOf('\\fromhtml'); at >= 0; at = first.indexOf('\\fromhtml', at + 1)) {
    let next = at + 9;
    if (next < first.length && first.charCodeAt(next) === 0x31) next++;
    if (next >= first.length || !isWordChar(first.charCodeAt(next))) return true;
  }
  return head.includes('\\*\\htmltag');
}

function codepageOf(bytes) {
  const head = latin(bytes, 0, Math.min(bytes.length, 8192));
  const match = /\\ansicpg(\d+)/.exec(head);
  return match ? Number(match[1]) : 0;
}

// The HTML (HTML-encapsulated RTF) or the text (everything else) that the RTF carries.
export function deEncapsulate(bytes) {
  const htmlMode = isHtmlEncapsulated(bytes);
  const decoder = decoderFor(codepageLabel(codepageOf(bytes)));
  const stack = [{ htmlrtf: false, ignore: false, htmltag: false, uc: 1 }];
  let overflow = 0;
  let starred = false;
  let skip = 0;
  const pieces = [];
  // Text bytes waiting for their decoding, in a typed array: one number per byte in a plain
  // array cost several times the RTF itself.
  let pending = new Uint8Array(256);
  let pendingLength = 0;
  const top = () => stack[stack.length - 1];
  const emits = () => {
    const group = top();
    return !group.ignore && (group.htmltag || !group.htmlrtf);
  };
  const flush = () => {
    if (pendingLength === 0) return;
    pieces.push(decoder.decode(pending.subarray(0, pendingLength)));
    pendingLength = 0;
  };
  const take = (byte) => {
    if (skip > 0) {
      skip--;
      return;
    }
    if (!emits()) return;
    if (pendingLength === pending.length) {
      const bigger = new Uint8Array(pending.length * 2);
      bigger.set(pending);
      pending = bigger;
    }
    pending[pendingLength++] = byte;
  };
  const append = (text) => {
    if (!emits()) return;
    flush();
    pieces.push(text);
  };
  // A run of bytes that are all text goes in one step, to the pending text where the group
  // shows text and nowhere where it does not: a byte at a time was most of the time a long
  // body took. Bytes still to be skipped after a \u count one by one.
  const takeRun = (from) => {
    let to = from;
    while (to < bytes.length && plainText[bytes[to]] === 1) to++;
    if (!emits()) return to;
    if (pendingLength + (to - from) > pending.length) {
      const bigger = new Uint8Array(Math.max(pending.length * 2, pendingLength + (to - from)));
      bigger.set(pending.subarray(0, pendingLength));
      pending = bigger;
    }
    pending.set(bytes.subarray(from, to), pendingLength);
    pendingLength += to - from;
    return to;
  };

  let binWarning;
  let i = 0;
  scan: while (i < bytes.length) {
    const b = bytes[i];
    if (skip === 0 && plainText[b] === 1) {
      i = takeRun(i);
    } else if (b === 0x0d || b === 0x0a) {
      i++;
    } else if (b === 0x7b) {
      flush();
      if (stack.length < maxGroups) stack.push({ ...top(), htmltag: false });
      else overflow++;
      starred = false;
      i++;
    } else if (b === 0x7d) {
      flush();
      if (overflow > 0) overflow--;
      else if (stack.length > 1) stack.pop();
      i++;
    } else if (b !== 0x5c) {
      take(b);
      i++;
    } else {
      if (i + 1 >= bytes.length) break scan;
      const c = bytes[i + 1];
      if (c === 0x5c || c === 0x7b || c === 0x7d) {
        take(c);
        i += 2;
      } else if (c === 0x27) {
        const high = i + 2 < bytes.length ? hexValue(bytes[i + 2]) : -1;
        const low = i + 3 < bytes.length ? hexValue(bytes[i + 3]) : -1;
        if (high >= 0 && low >= 0) {
          take(high * 16 + low);
          i += 4;
        } else {
          i += 2;
        }
      } else if (c === 0x2a) {
        starred = true;
        i += 2;
      } else if (c === 0x0d || c === 0x0a) {
        append('\r\n');
        i += 2;
      } else if (c === 0x7e) {
        append(' ');
        i += 2;
      } else if (c === 0x5f) {
        append('\u2011');
        i += 2;
      } else if (!isLetter(c)) {
        i += 2;
      } else {
        let j = i + 1;
        while (j < bytes.length && isLetter(bytes[j])) j++;
        const word = latin(bytes, i + 1, j);
        let negative = false;
        if (j < bytes.length && bytes[j] === 0x2d) {
          negative = true;
          j++;
        }
        const digitsStart = j;
        while (j < bytes.length && isDigit(bytes[j])) j++;
        let parameter = null;
        if (j > digitsStart) {
          parameter = Number(latin(bytes, digitsStart, j));
          if (negative) parameter = -parameter;
        }
        if (j < bytes.length && bytes[j] === 0x20) j++;
        i = j;
        if (starred && word !== 'htmltag') {
          top().ignore = true;
          starred = false;
          continue;
        }
        starred = false;
        if (word === 'htmlrtf') {
          top().htmlrtf = parameter !== 0;
        } else if (word === 'htmltag') {
          top().htmltag = true;
        } else if (word === 'uc') {
          if (parameter !== null && parameter >= 0) top().uc = Math.min(parameter, Number.MAX_SAFE_INTEGER);
        } else if (word === 'u') {
          if (parameter !== null) {
            const unit = (parameter < 0 ? parameter + 65536 : parameter) & 0xffff;
            append(String.fromCharCode(unit));
            skip = top().uc;
          }
        } else if (word === 'bin') {
          if (parameter !== null && parameter > 0) {
            if (bytes.length - i > parameter) {
              i += parameter;
            } else {
              // Binary data that would run past the body ends it: nothing after it can be told
              // from the data, but a count the body cannot hold is damage worth saying.
              if (parameter > bytes.length - i) {
                binWarning = "the RTF body's \\bin claims " + parameter + ' bytes where ' + (bytes.length - i) +
                  ' remain; the body ends there';
              }
              break scan;
            }
          }
        } else if (symbolText.has(word)) {
          append(symbolText.get(word));
        } else if (skipDestinations.has(word)) {
          top().ignore = true;
        }
      }
    }
  }
  flush();
  const output = pieces.join('');
  if (htmlMode) {
    const html = output.trim();
    return { html, text: html === '' ? '' : htmlToRoughText(html), warning: binWarning };
  }
  return { html: undefined, text: output.replace(/\r\n/g, '\n').trim(), warning: binWarning };
}

function asciiLower(text) {
  return text.replace(/[A-Z]+/g, (run) => run.toLowerCase());
}

// Drops comments, scripts and styles through their closing tags, in one pass over the "<"s;
// one forward search per kind serves every opening before its answer, so the pass stays
// linear. Comments go because Word writes its hidden XML settings inside conditional
// comments, and their values would otherwise read as the message's text.
function dropHiddenContent(text) {
  const folded = asciiLower(text);
  const kinds = [
    { open: '<!--', close: '-->' },
    { open: '<script', close: '</script>' },
    { open: '<style', close: '</style>' },
  ].map((kind) => ({ ...kind, searchedFrom: -1, closeAt: -1 }));
  let out = '';
  let copied = 0;
  let at = folded.indexOf('<');
  while (at >= 0) {
    const kind = kinds.find((k) => folded.startsWith(k.open, at));
    if (kind) {
      const from = at + kind.open.length;
      const remembered = kind.searchedFrom >= 0 && kind.searchedFrom <= from && (kind.closeAt < 0 || kind.closeAt >= from);
      if (!remembered) {
        kind.searchedFrom = from;
        kind.closeAt = folded.indexOf(kind.close, from);
      }
      if (kind.closeAt >= 0) {
        out += text.slice(copied, at);
        copied = kind.closeAt + kind.close.length;
        at = folded.indexOf('<', copied);
        continue;
      }
    }
    at = folded.indexOf('<', at + 1);
  }
  return out + text.slice(copied);
}

// Drops every "<...>" with at least one unit inside; stops searching once no ">" is ahead.
function dropTags(text) {
  let out = '';
  let copied = 0;
  let at = text.indexOf('<');
  while (at >= 0) {
    const end = text.indexOf('>', at + 2);
    if (end < 0) break;
    if (text.charCodeAt(at + 1) === 0x3e) {
      at = text.indexOf('<', at + 1);
      continue;
    }
    out += text.slice(copied, at);
    copied = end + 1;
    at = text.indexOf('<', copied);
  }
  return out + text.slice(copied);
}

// A quick plain-text rendering of HTML, for the text body beside RTF-encapsulated HTML.
export function htmlToRoughText(html) {
  let text = html;
  if (text.includes('<')) {
    text = dropHiddenContent(text);
    text = text.replace(/<br[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]*\/?>/gi, '\n');
    text = text.replace(/<\/(?:p|div|tr|li|h[1-6])>/gi, '\n');
    text = dropTags(text);
  }
  text = text
    .replace(/&nbsp;/gi, ' ')
    .replace(/&amp;/gi, '&')
    .replace(/&lt;/gi, '<')
    .replace(/&gt;/gi, '>')
    .replace(/&quot;/gi, '"')
    .replace(/&#39;/g, "'");
  return text.replace(/\n{3,}/g, '\n\n').trim();
}
