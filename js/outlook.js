// Outlook messages and templates (.msg, .oft) through the Outlook reader, with the compressed
// RTF body taken out when the file has no other body.
import MsgReader from '@kenjiuno/msgreader';
import { ansiCodepageOfLocale, codepageLabel, decoderFor } from './codepages.js';
import { cleanContentId, fieldValue, headerFields, parseAddresses } from './headers.js';
import { fromAndSender, resolveAddress } from './parties.js';
import { rtfBodies } from './rtf.js';
import { Unreadable } from './errors.js';

// The FILETIME zero, 1601-01-01, stands for a time that was never set.
const fileTimeZero = -11644473600000;

function rawProperty(fields, id) {
  for (const property of fields.rawProps || []) {
    if (property.propertyTag && property.propertyTag.startsWith(id)) return property.value;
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

function readFile(bytes, ansiEncoding) {
  let reader;
  let info;
  try {
    reader = new MsgReader(bytes);
    reader.parserConfig = { includeRawProps: true, ansiEncoding };
    info = reader.getFileData();
  } catch (error) {
    throw new Unreadable('The Outlook message is damaged: ' + (error && error.message ? error.message : String(error)));
  }
  if (info.error) throw new Unreadable('This is not an Outlook message: its compound-file structure is missing.');
  return { reader, info };
}

export const shortFileWarning = 'The file is shorter than its structure says; parts of the message may be missing.';

// What the compound-file reader repaired while the message was read, the shortened file first.
function structureWarnings(cfb) {
  const found = cfb.pastEnd ? [shortFileWarning] : [];
  return found.concat(cfb.warnings);
}

function sanitizeFilename(name) {
  return name
    .replace(/[\u0000-\u001f"*/:<>?\\|]/g, '_')
    .trim()
    .slice(0, 120);
}

export function parseOutlook(bytes) {
  // 8-bit strings are in the message's code page, which is only known after a first read;
  // failing that in the ANSI code page of the message's locale. The internet code page
  // describes the body's Internet form and is the last resort for them.
  let { reader, info } = readFile(bytes, 'windows-1252');
  const codepage = info.messageCodepage || ansiCodepageOfLocale(info.messageLocaleId) || info.internetCodepage;
  const label = codepageLabel(codepage || 1252);
  if (label !== 'windows-1252') ({ reader, info } = readFile(bytes, label));

  const warnings = [];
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

  let text = nonEmpty(info.body);
  let html = typeof info.bodyHtml === 'string' ? info.bodyHtml : undefined;
  if (html === undefined && info.html instanceof Uint8Array) {
    html = decoderFor(codepageLabel(info.internetCodepage || codepage || 1252)).decode(info.html);
  }
  if (info.compressedRtf instanceof Uint8Array && info.compressedRtf.length > 0) {
    try {
      const body = rtfBodies(info.compressedRtf, text, html);
      if (!html && body.html) html = body.html;
      if (!text && body.text) text = body.text;
    } catch (error) {
      warnings.push('msg-0: compressed RTF body could not be decoded: ' + error.message);
    }
  }

  const attachmentNames = [];
  const attachments = [];
  (info.attachments || []).forEach((attachment, number) => {
    const name = nonEmpty(attachment.fileName) || nonEmpty(attachment.fileNameShort) || nonEmpty(attachment.name);
    const contentId = cleanContentId(nonEmpty(attachment.pidContentId));
    const flags = Number(rawProperty(attachment, '3714')) | 0;
    const inline = contentId !== undefined || (flags & 4) !== 0;
    let filename = name || 'attachment-' + number;
    if (attachment.innerMsgContent && !name) {
      const subject = attachment.innerMsgContentFields ? nonEmpty(attachment.innerMsgContentFields.subject) : undefined;
      filename = (subject ? sanitizeFilename(subject) : '') + '.msg';
      if (filename === '.msg') filename = 'message.msg';
    }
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
      content,
    });
  });

  warnings.push(...structureWarnings(reader.reader));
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
    warnings,
    evidence: {
      headers,
      replyTo: parseAddresses(fieldValue(headers, 'Reply-To')),
      messageId: nonEmpty(info.messageId) || fieldValue(headers, 'Message-ID'),
      attachments,
    },
  };
}
