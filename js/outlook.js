// Outlook messages and templates (.msg, .oft) through the Outlook reader, with the compressed
// RTF body taken out when the file has no other body.
import MsgReader from '@kenjiuno/msgreader';
import { ansiCodepageOfLocale, codepageLabel, decoderFor } from './codepages.js';
import { cleanContentId, fieldValue, headerFields, parseAddresses } from './headers.js';
import { fromAndSender, resolveAddress } from './parties.js';
import { rtfBodies, rtfCeilingWarning } from './rtf.js';
import { Unreadable } from './errors.js';

// The FILETIME zero, 1601-01-01, stands for a time that was never set.
const fileTimeZero = -11644473600000;

// A value in a stream of its own comes after the property list's and takes its place.
function rawProperty(fields, id) {
  const props = fields.rawProps || [];
  for (let i = props.length - 1; i >= 0; i--) {
    if (props[i].propertyTag && props[i].propertyTag.startsWith(id)) return props[i].value;
  }
  return undefined;
}

function nonEmpty(value) {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function dateOf(value) {
  if (typeof value !== 'string') return undefined;
  const ms = Date.parse(value);
  return Number.isNaN(ms) || ms === fileTimeZero ? undefined : ms;
}

const damaged = 'The Outlook message is damaged: ';

function readFile(bytes, ansiEncoding) {
  let reader;
  let info;
  try {
    reader = new MsgReader(bytes);
    reader.parserConfig = { includeRawProps: true, ansiEncoding };
    info = reader.getFileData();
  } catch (error) {
    throw new Unreadable(damaged + (error && error.message ? error.message : String(error)));
  }
  // The reader answers a missing signature with a result of its own: said as the compound file
  // reader says it, so that the file reads alike in its list row and by either engine.
  if (info.error) throw new Unreadable(damaged + 'not a compound file: missing D0 CF 11 E0 A1 B1 1A E1 signature');
  // A compound file holds an Outlook message only when its top level has the message's
  // property list or a property of its own; any other compound file (a document, a
  // spreadsheet) is refused, and so is one whose directory ends with the file before them.
  const cfb = reader.reader;
  const hasProperties = (cfb.propertyData[0].children || []).some((id) => {
    const entry = cfb.propertyData[id];
    return entry.type === 2 && (entry.name === '__properties_version1.0' || propertyStreamName.test(entry.name));
  });
  if (!hasProperties) throw new Unreadable(cfb.pastEnd ? cutShort : notAMessage);
  return { reader, info };
}

const notAMessage = 'This is a compound file but not an Outlook message: it holds no message properties.';
const cutShort = 'The file ends before any of the message it holds.';
const propertyStreamName = /^__substg1\.0_[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{8})?$/;

export const shortFileWarning = 'The file is shorter than its structure says; parts of the message may be missing.';

// What the compound-file reader repaired while the message was read, around what the message
// reader found: the shortened file first, then what opening the file repaired, and what
// reading its streams repaired last.
function withStructureWarnings(cfb, found) {
  return (cfb.pastEnd ? [shortFileWarning] : []).concat(cfb.warnings, found, cfb.lateWarnings);
}

function sanitizeFilename(name) {
  return name
    .replace(/[\u0000-\u001f"*/:<>?\\|]/g, '_')
    .trim()
    .slice(0, 120);
}

// Embedded messages below this depth are not read, as the message reader stops there.
const maxEmbeddingDepth = 16;

// Text with something besides white space in it.
function nonBlank(value) {
  return typeof value === 'string' && value.trim() !== '' ? value : undefined;
}

function attachmentName(attachment) {
  return nonBlank(attachment.fileName) || nonBlank(attachment.fileNameShort) || nonBlank(attachment.name);
}

// An embedded message without a name of its own is named after its subject.
function embeddedName(message) {
  const stem = sanitizeFilename(typeof message.subject === 'string' ? message.subject : '');
  return (stem || 'message') + '.msg';
}

// The plain and HTML bodies the message holds as they are, before any is made from its RTF.
function storedBodies(message, codepage, html8 = undefined) {
  // A plain body of white space alone is no body: the RTF body's text is taken instead.
  const text = nonBlank(message.body);
  let html = typeof message.bodyHtml === 'string' ? message.bodyHtml : undefined;
  // An HTML body kept as bytes or as 8-bit text is in the internet code page, when there is one.
  const bytes = message.html instanceof Uint8Array ? message.html : html8;
  if (html === undefined && bytes) {
    html = withoutTrailingNuls(decoderFor(codepageLabel(message.internetCodepage || codepage || 1252)).decode(bytes));
  }
  return { text, html };
}

function withoutTrailingNuls(text) {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 0) end--;
  return text.slice(0, end);
}

// The bytes of the message's HTML body when the file keeps it as 8-bit text, which the Outlook
// library reads in the message code page instead.
function html8Of(msgReader) {
  const cfb = msgReader.reader;
  const root = cfb.propertyData[0];
  const wanted = '__substg1.0_1013001e';
  for (const id of root.children || []) {
    // Only a name of its length can be it: the message's storage may hold many thousands.
    const entry = cfb.propertyData[id];
    if (entry.name.length !== wanted.length || entry.name.toLowerCase() !== wanted) continue;
    // One that could not be read is said with the message's other properties.
    if (entry.unreadReason !== undefined) return undefined;
    try {
      return cfb.readProperty(entry);
    } catch (error) {
      return undefined;
    }
  }
  return undefined;
}

// A compressed RTF body that cannot be decoded, or is cut at the ceiling, is said with the
// part it belongs to.
function rtfOf(message, stored, part, warnings) {
  if (!(message.compressedRtf instanceof Uint8Array) || message.compressedRtf.length === 0) return {};
  try {
    const bodies = rtfBodies(message.compressedRtf, stored.text, stored.html);
    if (bodies.stoppedAtCeiling) warnings.push(part + ': ' + rtfCeilingWarning);
    if (bodies.warning) warnings.push(part + ': ' + bodies.warning);
    return bodies;
  } catch (error) {
    warnings.push(part + ': compressed RTF body could not be decoded: ' + error.message);
    return {};
  }
}

// What reading one storage's properties missed, said with the part it belongs to: the streams
// that could not be read, then the property list, then values stored under a type their tags
// do not hold.
function sayUnread(fields, part, warnings) {
  for (const kind of ['unreadStreams', 'unreadList', 'mistyped']) {
    for (const sentence of fields[kind] || []) warnings.push(part + ': ' + sentence);
  }
}

// ... of a message's own properties, then of its recipients'.
function sayMistyped(fields, part, warnings) {
  sayUnread(fields, part, warnings);
  for (const recipient of fields.recipients || []) sayUnread(recipient, part, warnings);
}

// The attachments in the order the native reader takes them: each takes the next number,
// those of an embedded message right after it, and what cannot be listed is said with the
// part it belongs to. `take` receives the ones of this level that can be listed, with the
// names they are listed under.
function walkAttachments(list, parentId, depth, state, warnings, take, codepage) {
  for (const attachment of list || []) {
    const number = state.next++;
    const id = parentId + '-att' + number;
    const name = attachmentName(attachment);
    sayUnread(attachment, parentId, warnings);
    // A message storage makes an embedded message whatever the attachment method says.
    if (Number(rawProperty(attachment, '3705')) === 5 || attachment.innerMsgContent) {
      if (!attachment.innerMsgContent) {
        warnings.push(parentId + ': attachment claims an embedded message but has no storage for it');
      } else if (attachment.innerMsgTooDeep) {
        warnings.push(parentId + ': embedded messages nested deeper than ' + maxEmbeddingDepth + '; not recursing');
      } else {
        const inner = attachment.innerMsgContentFields;
        sayMistyped(inner, id + '-msg', warnings);
        rtfOf(inner, storedBodies(inner, codepage), id + '-msg', warnings);
        walkAttachments(inner.attachments, id + '-msg', depth + 1, state, warnings, null, codepage);
        if (take) take(attachment, name || embeddedName(inner));
      }
      continue;
    }
    if (attachment.dataId === undefined) {
      warnings.push(parentId + ': attachment "' + (name || 'attachment-' + number) + '" has no data; skipped');
      continue;
    }
    if (take) take(attachment, name || 'attachment-' + number);
  }
}

const asciiLower = (text) => text.replace(/[A-Z]/g, (letter) => String.fromCharCode(letter.charCodeAt(0) + 32));

// A content id as references are compared: ASCII letters folded and ASCII percent escapes undone.
export function contentIdKey(id) {
  return asciiLower(
    id.replace(/%([0-9A-Fa-f]{2})/g, (escape, hex) => {
      const value = parseInt(hex, 16);
      return value < 0x80 ? String.fromCharCode(value) : escape;
    }),
  );
}

const endsReference = new Set([' ', '\t', '\r', '\n', '\f', '"', "'", '(', ')', '>']);

// Every content id that a "cid:" reference in the HTML names, as keys; one pass over the body.
export function referencedContentIds(html) {
  const keys = new Set();
  if (typeof html !== 'string') return keys;
  let i = 0;
  while (i + 4 <= html.length) {
    if (
      (html.charCodeAt(i) | 0x20) !== 0x63 ||
      (html.charCodeAt(i + 1) | 0x20) !== 0x69 ||
      (html.charCodeAt(i + 2) | 0x20) !== 0x64 ||
      html[i + 3] !== ':'
    ) {
      i++;
      continue;
    }
    let end = i + 4;
    while (end < html.length && !endsReference.has(html[end])) end++;
    const id = cleanContentId(html.slice(i + 4, end));
    if (id) keys.add(contentIdKey(id));
    i = end;
  }
  return keys;
}

// Small attachments' bytes are gathered into shared buffers of this size: the host takes the
// bytes of each buffer it is handed one by one, and a file of thousands of small attachments
// would otherwise hand it thousands. A larger attachment keeps its own.
const sharedBufferSize = 1 << 20;
const sharedUpTo = 1 << 16;

function bytesGatherer() {
  let shared = null;
  let used = 0;
  return (bytes) => {
    const length = bytes.byteLength;
    if (length === 0 || length > sharedUpTo) return bytes;
    if (shared === null || used + length > shared.length) {
      shared = new Uint8Array(sharedBufferSize);
      used = 0;
    }
    shared.set(bytes, used);
    used += length;
    return shared.subarray(used - length, used);
  };
}

export function parseOutlook(bytes) {
  // 8-bit strings are in the message's code page, which is only known after a first read;
  // failing that in the ANSI code page of the message's locale. The internet code page
  // describes the body's Internet form and is the last resort for them.
  let { reader, info } = readFile(bytes, 'windows-1252');
  const codepage = info.messageCodepage || ansiCodepageOfLocale(info.messageLocaleId) || info.internetCodepage;
  const label = codepageLabel(codepage || 1252);
  if (label !== 'windows-1252') ({ reader, info } = readFile(bytes, label));

  const warnings = [...reader.warnings];
  sayMistyped(info, 'msg-0', warnings);
  const sender = resolveAddress(info.senderName, info.senderEmail, info.senderAddressType, [
    info.senderSmtpAddress,
    rawProperty(info, '39fe'),
  ]);
  const representing = resolveAddress(rawProperty(info, '0042'), rawProperty(info, '0065'), rawProperty(info, '0064'), [
    info.sentRepresentingSmtpAddress,
    rawProperty(info, '39fe'),
  ]);
  const { from, sender: senderField } = fromAndSender(sender, representing);

  const to = [];
  const cc = [];
  for (const recipient of info.recipients || []) {
    const address = resolveAddress(recipient.name, recipient.email, recipient.addressType, [recipient.smtpAddress]);
    if (!address) continue;
    if (recipient.recipType === 'cc') cc.push(address);
    else if (recipient.recipType !== 'bcc') to.push(address);
  }

  let { text, html } = storedBodies(info, codepage, html8Of(reader));
  const body = rtfOf(info, { text, html }, 'msg-0', warnings);
  if (!html && body.html) html = body.html;
  if (!text && body.text) text = body.text;

  const attachmentNames = [];
  const attachments = [];
  const gathered = bytesGatherer();
  // Outlook gives ordinary attachments, embedded messages among them, content ids too: an
  // attachment with one is part of the body only when the body shows it.
  const referenced = referencedContentIds(html);
  walkAttachments(info.attachments, 'msg-0', 0, { next: 0 }, warnings, (attachment, filename) => {
    const contentId = cleanContentId(nonEmpty(attachment.pidContentId));
    const flags = Number(rawProperty(attachment, '3714')) | 0;
    const inline = contentId ? referenced.has(contentIdKey(contentId)) : (flags & 4) !== 0;
    let content;
    try {
      content = reader.getAttachment(attachment).content;
    } catch (error) {
      content = undefined;
    }
    if (!(content instanceof Uint8Array)) {
      warnings.push('msg-0: attachment "' + filename + '" has no data; skipped');
      return;
    }
    if (!inline) attachmentNames.push(filename);
    attachments.push({
      filename,
      mimeType: nonEmpty(attachment.attachMimeTag) || (attachment.innerMsgContent ? 'application/vnd.ms-outlook' : 'application/octet-stream'),
      size: content.byteLength,
      inline,
      contentId,
      content: gathered(content),
    });
  }, codepage);

  const headers = headerFields(info.headers, warnings);
  return {
    subject: typeof info.subject === 'string' ? info.subject : '',
    from,
    sender: senderField,
    to,
    cc,
    dateMs: dateOf(info.clientSubmitTime) ?? dateOf(info.messageDeliveryTime),
    html,
    text,
    attachmentNames,
    warnings: withStructureWarnings(reader.reader, warnings),
    evidence: {
      headers,
      replyTo: parseAddresses(fieldValue(headers, 'Reply-To')),
      messageId: nonEmpty(info.messageId) || fieldValue(headers, 'Message-ID'),
      attachments,
    },
  };
}
