// Header fields of a transport-header block (as .msg and TNEF files keep them), and the
// mapping of parsed addresses into the engine's result.
import { addressParser, decodeWords } from 'postal-mime';

// A header block of this many lines is not a real one (a message crosses a few dozen hops);
// what lies beyond is not read.
export const maxHeaderLines = 10000;

// The fields in file order, names as written, values unfolded with runs of white space
// made single spaces, as the MIME reader gives them for .eml files. A block cut at the line
// cap says so in `warnings`.
export function headerFields(text, warnings = []) {
  const fields = [];
  if (!text) return fields;
  const lines = String(text).split(/\r?\n/, maxHeaderLines + 1);
  const cut = lines.length > maxHeaderLines;
  if (cut) lines.length = maxHeaderLines;
  let current = null;
  let ended = false;
  for (const line of lines) {
    if (line === '') {
      if (current) {
        ended = true;
        break;
      }
      continue;
    }
    if ((line[0] === ' ' || line[0] === '\t') && current) {
      current.raw += '\n' + line;
      continue;
    }
    current = { raw: line };
    fields.push(current);
  }
  if (cut && !ended) {
    // Counted, not split: the lines left out are never made into strings.
    const source = String(text);
    let total = 0;
    for (let at = source.indexOf('\n'); at >= 0; at = source.indexOf('\n', at + 1)) total++;
    if (!source.endsWith('\n')) total++;
    warnings.push('The header block has ' + total + ' lines; only the first ' + maxHeaderLines + ' were read, the last ' +
      (total - maxHeaderLines) + ' were left out.');
  }
  return fields.map(({ raw }) => {
    const normalized = raw.replace(/\s+/g, ' ');
    const colon = normalized.indexOf(':');
    const key = colon < 0 ? normalized.trim() : normalized.slice(0, colon).trim();
    const value = colon < 0 ? '' : normalized.slice(colon + 1).trim();
    return { key, value };
  });
}

export function fieldValue(fields, name) {
  const lower = name.toLowerCase();
  const field = fields.find((f) => f.key.toLowerCase() === lower);
  return field ? field.value : undefined;
}

// An address entry of the MIME reader: groups and entries without an address give none.
export function mailAddress(entry) {
  if (!entry || entry.group || !entry.address) return undefined;
  return entry.name ? { name: entry.name, email: entry.address } : { email: entry.address };
}

export function mailAddresses(entries) {
  const list = [];
  for (const entry of entries || []) {
    const address = mailAddress(entry);
    if (address) list.push(address);
  }
  return list;
}

export function parseAddresses(value) {
  if (!value) return [];
  return mailAddresses(addressParser(value));
}

export function decodedHeader(value) {
  return value === undefined ? undefined : decodeWords(value);
}

// A Content-ID as a reference would name it: without angle brackets and blanks at its ends.
export function cleanContentId(value) {
  if (value === undefined || value === null) return undefined;
  const text = String(value);
  const strip = (unit) => unit === '<' || unit === '>' || unit === ' ' || unit === '\t';
  let start = 0;
  let end = text.length;
  while (start < end && strip(text[start])) start++;
  while (end > start && strip(text[end - 1])) end--;
  return text.slice(start, end);
}
