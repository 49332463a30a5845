// Internet messages (.eml, .emlx, .mht) through the MIME reader.
import PostalMime, {maxJoinedWords, readDate, unreadableDates, wordsLeftOut} from 'postal-mime';

import {cleanContentId, mailAddress, mailAddresses} from './headers.js';
import {isTnefPart, tnefContents} from './tnef.js';

export const unreadableDateWarning =
  'A forwarded or attached message has a date that could not be read; it is shown as written.';

function wordsLeftOutWarning(count) {
  return count + ' more encoded word' + (count === 1 ? ' is' : 's are') + ' not listed: a header joins at most ' +
      maxJoinedWords + ' in a row.';
}

function bytesOf(content) {
  if (content instanceof Uint8Array) return content;
  if (content instanceof ArrayBuffer) return new Uint8Array(content);
  if (ArrayBuffer.isView(content)) return new Uint8Array(content.buffer, content.byteOffset, content.byteLength);
  if (typeof content === 'string') return new TextEncoder().encode(content);
  return new Uint8Array(0);
}

// Forwarded messages are read this many levels deep, as the native reader reads them; one
// nested deeper is listed as an attachment, and said.
const maxMessageDepth = 32;
const nestedTooDeepWarning =
  'message/rfc822 parts nested deeper than ' + maxMessageDepth + '; the innermost is listed as an attachment.';

// A message nests at most this many forwarded messages, counted at every level, that are read
// for their text; the rest are listed as attachments, and said, as the native reader does.
const maxMessagesRead = 1000;
function messagesLeftWarning(read, left) {
  return 'The message has ' + (read + left) + ' message/rfc822 parts; only the first ' + read +
      ' were read, the last ' + left + ' are listed as attachments.';
}

// Fields a message has once at most; a second one is said, as readers differ on which they show.
const singleFields = [['from', 'From'], ['sender', 'Sender'], ['reply-to', 'Reply-To'], ['to', 'To'],
  ['subject', 'Subject'], ['date', 'Date']];
const maxValueShown = 200;

function shownValue(value) {
  return value.length > maxValueShown ? value.slice(0, maxValueShown) + '\u2026' : value;
}

// The warnings for fields given more than once, in the order of singleFields.
export function repeatedFieldWarnings(headers) {
  const warnings = [];
  for (const [key, name] of singleFields) {
    const values = headers.filter((h) => h.key === key).map((h) => h.value);
    if (values.length < 2) continue;
    const joined = key === 'to' || key === 'reply-to';
    const others = joined ? values : values.slice(0, -1);
    warnings.push('The message has ' + values.length + ' ' + name + ' fields, where one is allowed; ' +
        (joined ? 'their addresses are shown together' : 'the last is shown') + '. ' +
        (joined ? 'They are: ' : 'The others: ') + others.map(shownValue).join(' | ') + '.');
  }
  return warnings;
}

// What a damaged uuencoded part gave, said with its reason.
function uuDamagedWarning(filename, reason) {
  return reason === 'it has no begin line'
    ? filename + ': the uuencoded content has no begin line; it is kept as the file holds it.'
    : filename + ': the uuencoded content is damaged (' + reason + '); what could be read is kept.';
}

export async function parseMime(bytes) {
  unreadableDates.count = 0;
  wordsLeftOut.counts.clear();
  const email = await PostalMime.parse(bytes, {
    attachmentEncoding: 'arraybuffer', maxRfc822NestingDepth: maxMessageDepth, maxRfc822Parts: maxMessagesRead,
  });
  const warnings = repeatedFieldWarnings(email.headers || []);
  // In the order the native engine finds them: the cuts while it walks the parts, the dates
  // as it writes the nested header blocks, then the encoded words, the largest count first.
  for (const part of email.attachments || []) {
    if (part.rfc822DepthExceeded) warnings.push(nestedTooDeepWarning);
  }
  const nested = email.rfc822Parts;
  if (nested && nested.left > 0) warnings.push(messagesLeftWarning(nested.read, nested.left));
  if (unreadableDates.count > 0) warnings.push(unreadableDateWarning);
  for (const count of [...wordsLeftOut.counts].sort((a, b) => b - a)) warnings.push(wordsLeftOutWarning(count));

  const attachmentNames = [];
  const attachments = [];
  (email.attachments || []).forEach((part, index) => {
    const filename = part.filename || 'attachment-' + (index + 1);
    const mimeType = part.mimeType || 'application/octet-stream';
    const inline = part.related === true || part.disposition === 'inline';
    const content = bytesOf(part.content);
    if (part.uuDamaged) warnings.push(uuDamagedWarning(filename, part.uuDamaged));
    if (!inline) attachmentNames.push(filename);
    attachments.push({ filename, mimeType, size: content.byteLength, inline, contentId: cleanContentId(part.contentId), content });
    if (isTnefPart(mimeType, filename)) {
      // A winmail.dat stays downloadable as it is; what it holds is listed after it.
      const inner = tnefContents(content, filename, warnings);
      for (const held of inner) {
        if (!held.inline) attachmentNames.push(held.filename);
        attachments.push(held);
      }
    }
  });

  let dateMs;
  if (email.date !== undefined) {
    const ms = readDate(email.date).getTime();
    if (!Number.isNaN(ms)) dateMs = ms;
  }

  return {
    subject: email.subject ? email.subject : '(no subject)',
    from: mailAddress(email.from),
    sender: mailAddress(email.sender),
    to: mailAddresses(email.to),
    cc: mailAddresses(email.cc),
    dateMs,
    html: email.html,
    text: email.text,
    attachmentNames,
    warnings,
    evidence: {
      headers: (email.headers || []).map((h) => ({ key: h.originalKey || h.key, value: h.value })),
      replyTo: mailAddresses(email.replyTo),
      messageId: email.messageId,
      attachments,
    },
  };
}
