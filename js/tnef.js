// TNEF (winmail.dat): the wrapper in which Outlook sends a message's formatting and
// attachments. Read from the published format: a signature, then attributes of the
// message (level 1) and of attachments (level 2); MAPI property blocks carry most of it.
// Everything is read in place through views of the file's bytes; only the result copies.
import { codepageLabel, decoderFor } from './codepages.js';
import { cleanContentId, fieldValue, headerFields, parseAddresses } from './headers.js';
import { rtfBodies, rtfCeilingWarning } from './rtf.js';
import { fromAndSender, resolveAddress } from './parties.js';
import { Unreadable } from './errors.js';
import { contentIdKey, referencedContentIds } from './outlook.js';

const signature = 0x223e9f78;

// Attribute ids (the low word; the high word is the attribute's type).
const att = {
  from: 0x8000,
  subject: 0x8004,
  dateSent: 0x8005,
  dateReceived: 0x8006,
  messageId: 0x8009,
  body: 0x800c,
  attachData: 0x800f,
  attachTitle: 0x8010,
  attachRenderData: 0x9002,
  messageProps: 0x9003,
  recipientTable: 0x9004,
  attachmentProps: 0x9005,
  oemCodepage: 0x9007,
};

// MAPI property ids read here.
const pr = {
  subject: 0x0037,
  clientSubmitTime: 0x0039,
  sentRepresentingName: 0x0042,
  sentRepresentingEmail: 0x0065,
  sentRepresentingType: 0x0064,
  transportHeaders: 0x007d,
  recipientType: 0x0c15,
  senderName: 0x0c1a,
  senderType: 0x0c1e,
  senderEmail: 0x0c1f,
  deliveryTime: 0x0e06,
  body: 0x1000,
  rtfCompressed: 0x1009,
  html: 0x1013,
  internetMessageId: 0x1035,
  displayName: 0x3001,
  addressType: 0x3002,
  emailAddress: 0x3003,
  attachData: 0x3701,
  attachFilename: 0x3704,
  attachMethod: 0x3705,
  attachLongFilename: 0x3707,
  attachMimeTag: 0x370e,
  attachContentId: 0x3712,
  attachFlags: 0x3714,
  smtpAddress: 0x39fe,
  internetCodepage: 0x3fde,
  messageCodepage: 0x3ffd,
  senderSmtpAddress: 0x5d01,
  sentRepresentingSmtpAddress: 0x5d02,
};

// Property types.
const pt = {
  short: 0x0002,
  long: 0x0003,
  float: 0x0004,
  double: 0x0005,
  currency: 0x0006,
  appTime: 0x0007,
  error: 0x000a,
  boolean: 0x000b,
  object: 0x000d,
  i8: 0x0014,
  string8: 0x001e,
  unicode: 0x001f,
  sysTime: 0x0040,
  clsid: 0x0048,
  binary: 0x0102,
};
const multiValued = 0x1000;

// Caps on counts the file claims; each is also checked against the bytes that remain.
const maxAttributes = 1000000;
const maxValuesPerProperty = 1000000;

class Damaged extends Error {}

class Cursor {
  constructor(bytes, start = 0, end = bytes.length) {
    this.bytes = bytes;
    this.at = start;
    this.end = end;
  }
  remaining() {
    return this.end - this.at;
  }
  need(count) {
    if (count < 0 || count > this.remaining()) throw new Damaged('the file ends inside a value');
  }
  u8() {
    this.need(1);
    return this.bytes[this.at++];
  }
  u16() {
    this.need(2);
    const value = this.bytes[this.at] | (this.bytes[this.at + 1] << 8);
    this.at += 2;
    return value;
  }
  u32() {
    this.need(4);
    const b = this.bytes;
    const value = (b[this.at] | (b[this.at + 1] << 8) | (b[this.at + 2] << 16) | (b[this.at + 3] << 24)) >>> 0;
    this.at += 4;
    return value;
  }
  view(count) {
    this.need(count);
    const view = this.bytes.subarray(this.at, this.at + count);
    this.at += count;
    return view;
  }
  skip(count) {
    this.need(count);
    this.at += count;
  }
  pad4(length) {
    const padding = (4 - (length % 4)) % 4;
    this.skip(Math.min(padding, this.remaining()));
  }
}

function fileTimeMs(low, high) {
  const ms = Math.floor((high * 4294967296 + low) / 10000) - 11644473600000;
  return low === 0 && high === 0 ? undefined : ms;
}

function withoutTrailingNuls(text) {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 0) end--;
  return text.slice(0, end);
}

function withoutTrailingZeros(view) {
  let end = view.length;
  while (end > 0 && view[end - 1] === 0) end--;
  // A view made for every attachment's name was much of what reading a name cost.
  return end === view.length ? view : view.subarray(0, end);
}

// One MAPI property block: count, then each property's tag, name (for named ones) and values.
function readProperties(cursor, decodeString8) {
  const properties = new Map();
  const count = cursor.u32();
  if (count > cursor.remaining() / 8) throw new Damaged('a property block claims more properties than it holds');
  for (let i = 0; i < count; i++) {
    const type = cursor.u16();
    const id = cursor.u16();
    if (id >= 0x8000) {
      cursor.skip(16);
      const kind = cursor.u32();
      if (kind === 0) {
        cursor.skip(4);
      } else {
        const length = cursor.u32();
        cursor.skip(length);
        cursor.pad4(length);
      }
    }
    const baseType = type & ~multiValued;
    const isVariable = baseType === pt.string8 || baseType === pt.unicode || baseType === pt.binary || baseType === pt.object;
    let valueCount = 1;
    if ((type & multiValued) !== 0 || isVariable) {
      valueCount = cursor.u32();
      if (valueCount > maxValuesPerProperty || valueCount > cursor.remaining() / 4 + 1) {
        throw new Damaged('a property claims more values than the file holds');
      }
    }
    const values = [];
    for (let v = 0; v < valueCount && !cursor.cut; v++) values.push(readValue(cursor, baseType, decodeString8));
    properties.set(id, { type: baseType, value: values[0], values });
    // A value cut short by the end of its block ends the block.
    if (cursor.cut) break;
  }
  return properties;
}

// The properties of one attribute's block; a value whose length runs past the block keeps
// what the block holds of it, and is said.
function blockProperties(data, decodeString8, warnings) {
  const cursor = new Cursor(data);
  const properties = readProperties(cursor, decodeString8);
  if (cursor.cut) {
    warnings.push(
      'winmail.dat: a property claims ' + cursor.cut.claimed + ' bytes but its block holds ' + cursor.cut.held +
        ' of them; those were read.',
    );
  }
  return properties;
}

function readValue(cursor, type, decodeString8) {
  switch (type) {
    case pt.short:
    case pt.boolean: {
      const value = cursor.u16();
      cursor.skip(2);
      return value;
    }
    case pt.long:
    case pt.error:
      return cursor.u32();
    case pt.float:
      cursor.skip(4);
      return undefined;
    case pt.double:
    case pt.currency:
    case pt.appTime:
    case pt.i8:
      cursor.skip(8);
      return undefined;
    case pt.sysTime: {
      const low = cursor.u32();
      const high = cursor.u32();
      return fileTimeMs(low, high);
    }
    case pt.clsid:
      cursor.skip(16);
      return undefined;
    case pt.string8:
    case pt.unicode:
    case pt.binary:
    case pt.object: {
      const length = cursor.u32();
      let view;
      if (length > cursor.remaining()) {
        view = cursor.view(cursor.remaining());
        cursor.cut = { claimed: length, held: view.length };
      } else {
        view = cursor.view(length);
        cursor.pad4(length);
      }
      if (type === pt.string8) return decodeString8(withoutTrailingZeros(view));
      if (type === pt.unicode) return withoutTrailingNuls(new TextDecoder('utf-16le').decode(view));
      return view;
    }
    default:
      throw new Damaged('a property has the unknown type 0x' + type.toString(16));
  }
}

function text(properties, id) {
  const property = properties && properties.get(id);
  return property && typeof property.value === 'string' && property.value !== '' ? property.value : undefined;
}

function number(properties, id) {
  const property = properties && properties.get(id);
  return property && typeof property.value === 'number' ? property.value : undefined;
}

function bytesOf(properties, id) {
  const property = properties && properties.get(id);
  return property && property.value instanceof Uint8Array ? property.value : undefined;
}

// The address of a party from its name, address, address type and SMTP candidates.
function partyOf(properties, nameId, emailId, typeId, candidateIds) {
  return resolveAddress(
    text(properties, nameId),
    text(properties, emailId),
    text(properties, typeId),
    candidateIds.map((id) => text(properties, id)),
  );
}

// The legacy From attribute: a name and an "ADDRTYPE:address" text.
function legacyFrom(view, decodeString8) {
  const cursor = new Cursor(view);
  cursor.skip(4);
  const nameLength = cursor.u16();
  const addressLength = cursor.u16();
  const name = decodeString8(withoutTrailingZeros(cursor.view(nameLength)));
  let address = decodeString8(withoutTrailingZeros(cursor.view(addressLength)));
  const colon = address.indexOf(':');
  if (colon > 0 && /^[A-Za-z0-9]+$/.test(address.slice(0, colon))) address = address.slice(colon + 1);
  if (!address) return name ? { name, email: '' } : undefined;
  return name && name !== address ? { name, email: address } : { email: address };
}

function legacyDate(view) {
  if (view.length < 12) return undefined;
  const c = new Cursor(view);
  const [year, month, day, hour, minute, second] = [c.u16(), c.u16(), c.u16(), c.u16(), c.u16(), c.u16()];
  const ms = Date.UTC(year, month - 1, day, hour, minute, second);
  return Number.isNaN(ms) ? undefined : ms;
}

// A recipient table of more rows than this is not a real one; the rest is not read, and said.
export const maxRecipients = 10000;

function recipients(view, decodeString8, warnings) {
  const cursor = new Cursor(view);
  const rows = cursor.u32();
  if (rows > cursor.remaining() / 4) throw new Damaged('the recipient table claims more rows than it holds');
  const read = Math.min(rows, maxRecipients);
  const list = [];
  for (let i = 0; i < read; i++) list.push(readProperties(cursor, decodeString8));
  if (read < rows) {
    warnings.push('winmail.dat: only the first ' + read + ' of ' + rows + ' recipients were read; the last ' +
      (rows - read) + ' were left out.');
  }
  return list;
}

// Reads the attributes of a TNEF stream into its message properties and attachments.
function readStream(bytes, warnings) {
  const cursor = new Cursor(bytes);
  if (bytes.length < 6 || cursor.u32() !== signature) throw new Unreadable('This is not a winmail.dat file: its TNEF signature is missing.');
  cursor.u16();
  // One decoder per code page: making one looks its label up in the host, once per text.
  const decodingWith = (decoder) => (view) => decoder.decode(view);
  let decodeString8 = decodingWith(decoderFor('windows-1252'));
  const message = { attributes: new Map(), properties: new Map(), recipients: [] };
  const attachments = [];
  let current;
  let badChecksums = 0;
  let unreadBlocks = 0;
  let count = 0;
  let cutShort = false;
  for (; cursor.remaining() > 0 && count < maxAttributes && !cutShort; count++) {
    // Where the attribute's value lies; a view of it is made only for a value that is kept,
    // as most of an attachment's attributes are not.
    let level, tag, start, end, checksum;
    try {
      level = cursor.u8();
      tag = cursor.u32();
      const length = cursor.u32();
      start = cursor.at;
      if (count === 0 || length + 2 <= cursor.remaining()) {
        cursor.skip(length);
        end = cursor.at;
        checksum = cursor.u16();
      } else {
        // The file ends inside this attribute: its value is what the file holds of it, said
        // when bytes of it are missing, and it is the last one read.
        const held = Math.min(length, cursor.remaining());
        cursor.skip(held);
        end = cursor.at;
        if (held < length) {
          warnings.push(
            'winmail.dat: an attribute claims ' + length + ' bytes but the file holds ' + held + ' of them; those were read.',
          );
        }
        cutShort = true;
      }
    } catch (error) {
      // A file that ends inside its first attribute holds nothing; fewer bytes than an
      // attribute's header after the last one are padding, common and harmless.
      if (!(error instanceof Damaged) || count === 0) throw error;
      break;
    }
    let sum = 0;
    for (let i = start; i < end; i++) sum = (sum + bytes[i]) & 0xffff;
    if (!cutShort && sum !== checksum) badChecksums++;
    const id = tag & 0xffff;
    try {
      if (id === att.oemCodepage && end - start >= 4) {
        const label = codepageLabel(new Cursor(bytes, start, end).u32());
        decodeString8 = decodingWith(decoderFor(label));
      } else if (level === 2 || id === att.attachRenderData) {
        if (id === att.attachRenderData || !current) {
          // Of an attachment's attributes only its data and title are read.
          current = { data: undefined, title: undefined, properties: undefined };
          attachments.push(current);
        }
        if (id === att.attachmentProps) {
          const properties = blockProperties(bytes.subarray(start, end), decodeString8, warnings);
          if (!current.properties) current.properties = properties;
          else for (const [key, value] of properties) current.properties.set(key, value);
        } else if (id === att.attachData) {
          current.data = bytes.subarray(start, end);
        } else if (id === att.attachTitle) {
          current.title = bytes.subarray(start, end);
        }
      } else if (id === att.messageProps) {
        const properties = blockProperties(bytes.subarray(start, end), decodeString8, warnings);
        for (const [key, value] of properties) message.properties.set(key, value);
      } else if (id === att.recipientTable) {
        message.recipients = recipients(bytes.subarray(start, end), decodeString8, warnings);
      } else {
        message.attributes.set(id, bytes.subarray(start, end));
      }
    } catch (error) {
      if (!(error instanceof Damaged)) throw error;
      unreadBlocks++;
    }
  }
  if (count >= maxAttributes && cursor.remaining() > 0) {
    warnings.push(
      'winmail.dat: only the first ' + maxAttributes + ' attributes were read; the last ' + cursor.remaining() +
        ' bytes of the file, with any attachments in them, were not.',
    );
  }
  if (unreadBlocks > 0) warnings.push('winmail.dat: ' + unreadBlocks + ' damaged property blocks were left out.');
  if (badChecksums > 0) warnings.push('winmail.dat: ' + badChecksums + ' attributes have a wrong checksum; read as they are.');
  return { message, attachments, decodeString8 };
}

// A winmail.dat inside a winmail.dat (an embedded message, or a file of that name) is read
// this many levels deep, as embedded Outlook messages are; one deeper stays an attachment, said.
const maxTnefDepth = 16;

// The files a TNEF attachment holds, listed after it; `depth` is its own level, the file's
// own message being level 0.
function heldFiles(bytes, name, depth, warnings) {
  if (depth > maxTnefDepth) {
    warnings.push(name + ': winmail.dat attachments nested deeper than ' + maxTnefDepth + '; not expanded.');
    return [];
  }
  try {
    // Its files are checked against its own body, which is not shown, so what that body says
    // of its RTF is not said.
    const stream = readTnef(bytes, warnings);
    return attachmentsOf(stream, warnings, depth, referencedContentIds(bodiesOf(stream, []).html));
  } catch (error) {
    warnings.push(name + ': the TNEF attachment could not be read: ' + error.message);
    return [];
  }
}

// An embedded message's file name from its subject, as an unnamed embedded Outlook message
// is named; none when it has no subject. Only its own attributes are read, whatever its depth.
function embeddedFilename(bytes) {
  let subject;
  try {
    const inner = readStream(bytes, []);
    const attribute = inner.message.attributes.get(att.subject);
    subject =
      text(inner.message.properties, pr.subject) ??
      (attribute ? inner.decodeString8(withoutTrailingZeros(attribute)) : undefined);
  } catch (error) {
    return undefined;
  }
  const stem = typeof subject === 'string' ? subject.replace(/[\u0000-\u001f"*/:<>?\\|]/g, '_').trim().slice(0, 120) : '';
  return stem ? stem + '.tnef' : undefined;
}

// `referenced`: the content ids the message's HTML shows (keys), none when its body is not read.
function attachmentsOf(stream, warnings, depth, referenced = new Set()) {
  const list = [];
  stream.attachments.forEach((attachment, index) => {
    const props = attachment.properties;
    const title = attachment.title;
    const name =
      text(props, pr.attachLongFilename) ||
      text(props, pr.attachFilename) ||
      text(props, pr.displayName) ||
      (title ? stream.decodeString8(withoutTrailingZeros(title)) : undefined) ||
      undefined;
    const method = number(props, pr.attachMethod);
    let content = attachment.data || bytesOf(props, pr.attachData);
    let mimeType = text(props, pr.attachMimeTag);
    let filename = name || 'attachment-' + (index + 1);
    const object = method === 5 ? bytesOf(props, pr.attachData) : undefined;
    if (object && object.length >= 16) {
      // An embedded message: its data object is an interface id followed by its own TNEF. The
      // attachment's data, when it has any, is only the text older mail programs show in its
      // place, so the message is read instead, and named after its subject when unnamed.
      content = object.subarray(16);
      mimeType = mimeType || 'application/ms-tnef';
      if (!name) filename = embeddedFilename(content) || 'message-' + (index + 1) + '.tnef';
    }
    if (!content) {
      warnings.push('winmail.dat: attachment "' + filename + '" has no data; skipped');
      return;
    }
    // Outlook gives ordinary attachments content ids too: one with an id is part of the body
    // only when the body shows it.
    const contentId = cleanContentId(text(props, pr.attachContentId));
    const flags = number(props, pr.attachFlags) || 0;
    list.push({
      filename,
      mimeType: mimeType || 'application/octet-stream',
      size: content.length,
      inline: contentId ? referenced.has(contentIdKey(contentId)) : (flags & 4) !== 0,
      contentId,
      content,
    });
    // One at a time: a spread of a long list would be a call of as many arguments.
    if (isTnefPart(mimeType, filename)) for (const held of heldFiles(content, filename, depth + 1, warnings)) list.push(held);
  });
  return list;
}

function readTnef(bytes, warnings) {
  try {
    return readStream(bytes, warnings);
  } catch (error) {
    if (error instanceof Damaged) throw new Unreadable('The winmail.dat file is damaged: ' + error.message + '.');
    throw error;
  }
}

// The message's plain and HTML bodies, the HTML taken out of its compressed RTF when it has
// no other; what stopped the RTF is said in `warnings`.
function bodiesOf(stream, warnings) {
  const props = stream.message.properties;
  const attributes = stream.message.attributes;
  let text_ = text(props, pr.body);
  if (!text_ && attributes.has(att.body)) text_ = stream.decodeString8(withoutTrailingZeros(attributes.get(att.body))) || undefined;
  let html;
  const htmlProperty = props.get(pr.html);
  if (htmlProperty && typeof htmlProperty.value === 'string') html = htmlProperty.value;
  else if (htmlProperty && htmlProperty.value instanceof Uint8Array) {
    const codepage = number(props, pr.internetCodepage) || number(props, pr.messageCodepage) || 1252;
    html = decoderFor(codepageLabel(codepage)).decode(htmlProperty.value);
  }
  const rtf = bytesOf(props, pr.rtfCompressed);
  if (rtf && rtf.length > 0) {
    try {
      const body = rtfBodies(rtf, text_, html);
      if (body.stoppedAtCeiling) warnings.push('winmail.dat: ' + rtfCeilingWarning);
      if (body.warning) warnings.push('winmail.dat: ' + body.warning);
      if (!html && body.html) html = body.html;
      if (!text_ && body.text) text_ = body.text;
    } catch (error) {
      warnings.push('winmail.dat: compressed RTF body could not be decoded: ' + error.message);
    }
  }
  return { text: text_, html };
}

export function parseTnef(bytes) {
  const warnings = [];
  const stream = readTnef(bytes, warnings);
  const props = stream.message.properties;
  const attributes = stream.message.attributes;
  const decodeString8 = stream.decodeString8;

  const subjectAttribute = attributes.get(att.subject);
  const subject = text(props, pr.subject) ?? (subjectAttribute ? decodeString8(withoutTrailingZeros(subjectAttribute)) : '');

  const sender = partyOf(props, pr.senderName, pr.senderEmail, pr.senderType, [pr.senderSmtpAddress, pr.smtpAddress]);
  const representing = partyOf(props, pr.sentRepresentingName, pr.sentRepresentingEmail, pr.sentRepresentingType, [
    pr.sentRepresentingSmtpAddress,
  ]);
  let { from, sender: senderField } = fromAndSender(sender, representing);
  if (!from && attributes.has(att.from)) {
    try {
      from = legacyFrom(attributes.get(att.from), decodeString8);
    } catch (error) {
      from = undefined;
    }
  }

  const to = [];
  const cc = [];
  for (const row of stream.message.recipients) {
    const address = partyOf(row, pr.displayName, pr.emailAddress, pr.addressType, [pr.smtpAddress]);
    if (!address) continue;
    const type = number(row, pr.recipientType);
    if (type === 2) cc.push(address);
    else if (type !== 3) to.push(address);
  }

  let dateMs = number(props, pr.clientSubmitTime) ?? number(props, pr.deliveryTime);
  if (dateMs === undefined && attributes.has(att.dateSent)) dateMs = legacyDate(attributes.get(att.dateSent));

  const { text: text_, html } = bodiesOf(stream, warnings);
  const attachments = attachmentsOf(stream, warnings, 0, referencedContentIds(html));
  const headers = headerFields(text(props, pr.transportHeaders), warnings);
  const legacyId = attributes.get(att.messageId);
  return {
    subject,
    from,
    sender: senderField,
    to,
    cc,
    dateMs,
    html,
    text: text_,
    attachmentNames: attachments.filter((a) => !a.inline).map((a) => a.filename),
    warnings,
    evidence: {
      headers,
      replyTo: parseAddresses(fieldValue(headers, 'Reply-To')),
      messageId:
        text(props, pr.internetMessageId) || fieldValue(headers, 'Message-ID') || (legacyId ? decodeString8(withoutTrailingZeros(legacyId)) : undefined),
      attachments,
    },
  };
}

// A TNEF attachment of an Internet message is one of these types or named winmail.dat.
export function isTnefPart(mimeType, filename) {
  // Asked of every attachment: a name of another length is no winmail.dat, and no type is none.
  const name = String(filename || '');
  if (name.length === 11 && name.toLowerCase() === 'winmail.dat') return true;
  if (!mimeType) return false;
  const type = String(mimeType).toLowerCase().split(';')[0].trim();
  return type === 'application/ms-tnef' || type === 'application/vnd.ms-tnef';
}

// The attachments a TNEF part of an Internet message holds; what stopped or cut the read is
// said in `warnings`.
export function tnefContents(bytes, name, warnings) {
  return heldFiles(bytes, name, 1, warnings);
}
