// Evaluated before parsers.js: TextDecoder (over the host functions __lw_canonicalEncoding
// and __lw_decode), TextEncoder and Blob, which JavaScriptCore lacks and the parser libraries
// need. It installs these three globals and nothing else. The build embeds this file in the
// library, so what runs is what was built.
(function () {
  'use strict';
  const canonicalEncoding = globalThis.__lw_canonicalEncoding;
  const nativeDecode = globalThis.__lw_decode;

  // The same memory seen as bytes; null for anything that is not a buffer or a view.
  function byteView(input) {
    if (input instanceof ArrayBuffer) return new Uint8Array(input);
    if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
    return null;
  }

  // The MIME type rule of the File API: printable ASCII is lower-cased, anything else is dropped.
  function blobType(type) {
    if (type === undefined) return '';
    const text = String(type);
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      if (unit < 0x20 || unit > 0x7e) return '';
    }
    return text.toLowerCase();
  }

  class TextDecoder {
    #encoding;
    #asciiIsItself;
    constructor(label = 'utf-8', options = undefined) {
      const text = String(label);
      const name = canonicalEncoding(text);
      if (name === null || name === undefined) {
        throw new RangeError("The encoding label provided ('" + text + "') is invalid.");
      }
      if (options !== undefined && options !== null && (options.fatal || options.ignoreBOM)) {
        throw new Error('TextDecoder shim: fatal/ignoreBOM are not implemented');
      }
      this.#encoding = name;
      this.#asciiIsItself = name === 'utf-8' || asciiItselfNames.test(name);
    }
    get encoding() { return this.#encoding; }
    decode(input, options = undefined) {
      if (input === undefined) return '';
      if (options !== undefined && options !== null && options.stream) {
        throw new Error('TextDecoder shim: streaming decode is not implemented');
      }
      const view = input instanceof Uint8Array ? input : byteView(input);
      if (view === null) throw new TypeError('TextDecoder.decode: expected an ArrayBuffer or a view');
      if (view.byteLength === 0) return '';
      if (this.#asciiIsItself && view.byteLength <= maxAsciiReadHere) {
        const units = asciiUnits(view);
        if (units !== null) return String.fromCharCode.apply(null, units);
      }
      return nativeDecode(this.#encoding, view);
    }
  }

  // Short ASCII input, which UTF-8 and the single-byte code pages leave as it is, is read
  // here: the MIME reader decodes a header line or a small part at a time, a winmail.dat
  // reader each attachment's name, and a call into the host cost more than that.
  const maxAsciiReadHere = 1024;
  const asciiItselfNames = /^(windows-125[0-8]|iso-8859-([1-9]|1[03-6]))$/;
  // The bytes as a list of character codes when they are all ASCII, else null. The string is
  // made from a plain list: made from the bytes themselves, each is read through the typed
  // array's slower path.
  function asciiUnits(bytes) {
    const units = new Array(bytes.length);
    for (let i = 0; i < bytes.length; i++) {
      const byte = bytes[i];
      if (byte >= 0x80) return null;
      units[i] = byte;
    }
    return units;
  }

  // The UTF-8 length of a string, a lone surrogate counting as U+FFFD.
  function utf8Length(text) {
    let length = text.length;
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) continue;
      if (unit < 0x800) {
        length += 1;
        continue;
      }
      if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
        const next = text.charCodeAt(i + 1);
        if (next >= 0xdc00 && next <= 0xdfff) {
          length += 2;  // four bytes for the two units
          i++;
          continue;
        }
      }
      length += 2;
    }
    return length;
  }

  // Writes the UTF-8 of a string at `at`; returns the position after it.
  function encodeUTF8Into(text, out, at) {
    for (let i = 0; i < text.length; i++) {
      let unit = text.charCodeAt(i);
      if (unit < 0x80) {
        out[at++] = unit;
        continue;
      }
      if (unit < 0x800) {
        out[at++] = 0xc0 | (unit >> 6);
        out[at++] = 0x80 | (unit & 0x3f);
        continue;
      }
      if (unit >= 0xd800 && unit <= 0xdfff) {
        const next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
        if (unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
          const point = 0x10000 + ((unit - 0xd800) << 10) + (next - 0xdc00);
          out[at++] = 0xf0 | (point >> 18);
          out[at++] = 0x80 | ((point >> 12) & 0x3f);
          out[at++] = 0x80 | ((point >> 6) & 0x3f);
          out[at++] = 0x80 | (point & 0x3f);
          i++;
          continue;
        }
        unit = 0xfffd;
      }
      out[at++] = 0xe0 | (unit >> 12);
      out[at++] = 0x80 | ((unit >> 6) & 0x3f);
      out[at++] = 0x80 | (unit & 0x3f);
    }
    return at;
  }

  function encodeUTF8(text) {
    const out = new Uint8Array(utf8Length(text));
    encodeUTF8Into(text, out, 0);
    return out;
  }

  class TextEncoder {
    get encoding() { return 'utf-8'; }
    encode(input = '') { return encodeUTF8(String(input)); }
  }

  // A Blob holds its bytes in one array, written once when it is made: a decoder hands over
  // a part per line or per encoded stretch, and an object per part cost more than the bytes.
  class Blob {
    #bytes;
    #type;
    constructor(parts = [], options = undefined) {
      const pieces = [];
      let size = 0;
      for (const part of parts) {
        const view = byteView(part);
        const piece = view !== null ? view : part instanceof Blob ? part.#bytes : String(part);
        pieces.push(piece);
        size += typeof piece === 'string' ? utf8Length(piece) : piece.byteLength;
      }
      const bytes = new Uint8Array(size);
      let at = 0;
      for (const piece of pieces) {
        if (typeof piece === 'string') {
          at = encodeUTF8Into(piece, bytes, at);
        } else {
          bytes.set(piece, at);
          at += piece.byteLength;
        }
      }
      this.#bytes = bytes;
      this.#type = blobType(options === undefined || options === null ? undefined : options.type);
    }
    get size() { return this.#bytes.byteLength; }
    get type() { return this.#type; }
    get [Symbol.toStringTag]() { return 'Blob'; }
    arrayBuffer() {
      return Promise.resolve(this.#bytes.slice().buffer);
    }
    slice(start = undefined, end = undefined, contentType = undefined) {
      const size = this.#bytes.byteLength;
      const bound = (value, fallback) => {
        if (value === undefined) return fallback;
        let n = Math.trunc(Number(value));
        if (Number.isNaN(n)) n = 0;
        return n < 0 ? Math.max(size + n, 0) : Math.min(n, size);
      };
      const from = bound(start, 0);
      const to = Math.max(bound(end, size), from);
      // A slice shares the bytes it shows: they never change once written.
      const blob = new Blob([], { type: contentType });
      blob.#bytes = this.#bytes.subarray(from, to);
      return blob;
    }
  }

  globalThis.TextDecoder = TextDecoder;
  globalThis.TextEncoder = TextEncoder;
  globalThis.Blob = Blob;
})();
