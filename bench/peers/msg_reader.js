// The Node peer of the .msg rows: the published Outlook reader the script engine bundles
// (its pinned npm install, given as the first argument), reading the message's fields and
// bodies and every attachment's bytes, with each attachment's SHA-256 taken, as `load`
// fingerprints the attachments it lists.
//   node msg_reader.js NODE_MODULES FILE
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const MsgReader = require(path.join(process.argv[2], '@kenjiuno/msgreader')).default;
const bytes = fs.readFileSync(process.argv[3]);
const reader = new MsgReader(bytes);
const data = reader.getFileData();
if (data.error) throw new Error(data.error);
let held = 0;
for (const attachment of data.attachments || []) {
  const content = reader.getAttachment(attachment).content;
  crypto.createHash('sha256').update(content).digest();
  held += content.length;
}
if (process.env.MSG_READER_SAY) {
  console.log(data.subject, (data.recipients || []).length, 'recipients,', (data.attachments || []).length,
    'attachments,', held, 'bytes; html', data.html ? data.html.length : 0, 'body', (data.body || '').length);
}
