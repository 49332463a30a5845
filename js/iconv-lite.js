// Stands in for iconv-lite inside the Outlook reader: it only ever decodes 8-bit MAPI
// strings, which our TextDecoder does over the host's codec.
import { decoderFor } from './codepages.js';

export function decode(bytes, encoding) {
  return decoderFor(String(encoding)).decode(bytes);
}

// The reader writes strings only when it rebuilds an embedded .msg; those are UTF-8 here.
export function encode(text) {
  return new TextEncoder().encode(String(text));
}

export default { decode, encode };
