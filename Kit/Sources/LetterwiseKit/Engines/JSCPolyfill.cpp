/*
 * Holds a script that gives a JavaScript context text decoding, text encoding and in-memory blobs,
 * and hands it out as text for the host to evaluate. Decoding goes back to the host: the
 * constructor turns a label into the name the host knows, and decode() passes that name with the
 * bytes. Encoding and blobs are plain script and share the helpers byteView and encodeUTF8. A blob
 * keeps a list of byte views, which slice() narrows and arrayBuffer() joins into one new buffer.
 */
#include "LetterwiseKit/Engines/JSCPolyfill.hpp"

namespace letterwise {

// The host functions must be defined before this text is evaluated: the script takes both into
// constants as it starts, so one defined later would stay undefined to TextDecoder. Helpers stay
// local to the enclosing function, and the globals are assigned last.
std::string_view jscPolyfillSource() {
  // Three bytes per UTF-16 unit is enough room in encodeUTF8: a surrogate pair takes four bytes
  // for two units, and a lone surrogate becomes U+FFFD, three bytes. D83D DE00 gives point
  // 0x1F600, written F0 9F 98 80. In Blob.slice a negative bound counts from the end: over parts
  // of 4 and 6 bytes, slice(-7, 8) runs from 3 to 8 and keeps byte 3 of the first part and bytes 0
  // to 3 of the second. Unsupported decoder options throw, so that no caller gets text decoded
  // under other rules than it asked for.
  static constexpr std::string_view source = R"JS((function () {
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
    }
    get encoding() { return this.#encoding; }
    decode(input, options = undefined) {
      if (input === undefined) return '';
      if (options !== undefined && options !== null && options.stream) {
        throw new Error('TextDecoder shim: streaming decode is not implemented');
      }
      const view = byteView(input);
      if (view === null) throw new TypeError('TextDecoder.decode: expected an ArrayBuffer or a view');
      if (view.byteLength === 0) return '';
      return nativeDecode(this.#encoding, view);
    }
  }

  // UTF-8 of a string; the buffer is sized for the worst case once and the used part returned.
  function encodeUTF8(text) {
    const out = new Uint8Array(text.length * 3);
    let at = 0;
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
    return out.subarray(0, at);
  }

  class TextEncoder {
    get encoding() { return 'utf-8'; }
    encode(input = '') { return encodeUTF8(String(input)); }
  }

  class Blob {
    #parts;
    #size;
    #type;
    constructor(parts = [], options = undefined) {
      const views = [];
      for (const part of parts) {
        const view = byteView(part);
        if (view !== null) views.push(view);
        else if (part instanceof Blob) views.push(...part.#parts);
        else views.push(encodeUTF8(String(part)));
      }
      this.#parts = views;
      this.#size = views.reduce((sum, view) => sum + view.byteLength, 0);
      this.#type = blobType(options === undefined || options === null ? undefined : options.type);
    }
    get size() { return this.#size; }
    get type() { return this.#type; }
    get [Symbol.toStringTag]() { return 'Blob'; }
    arrayBuffer() {
      const out = new Uint8Array(this.#size);
      let at = 0;
      for (const view of this.#parts) {
        out.set(view, at);
        at += view.byteLength;
      }
      return Promise.resolve(out.buffer);
    }
    slice(start = undefined, end = undefined, contentType = undefined) {
      const size = this.#size;
      const bound = (value, fallback) => {
        if (value === undefined) return fallback;
        let n = Math.trunc(Number(value));
        if (Number.isNaN(n)) n = 0;
        return n < 0 ? Math.max(size + n, 0) : Math.min(n, size);
      };
      const from = bound(start, 0);
      const to = Math.max(bound(end, size), from);
      const views = [];
      let offset = 0;
      for (const view of this.#parts) {
        const first = Math.max(from - offset, 0);
        const last = Math.min(to - offset, view.byteLength);
        if (first < last) views.push(view.subarray(first, last));
        offset += view.byteLength;
        if (offset >= to) break;
      }
      return new Blob(views, { type: contentType });
    }
  }

  globalThis.TextDecoder = TextDecoder;
  globalThis.TextEncoder = TextEncoder;
  globalThis.Blob = Blob;
})();
)JS";
  // The literal lasts as long as the program, so the view never dangles and the caller frees
  // nothing. Its length is counted up to the first NUL, so the script must not contain one, nor
  // the closing delimiter of the raw string.
  return source;
}

}  // namespace letterwise
