// The entry of parsers.js: the script engine calls __letterwiseParse(bytes, filename, format)
// and expects a promise of the parsed fields (see JSCMessageParser for the contract).
import { parseMime } from './mime.js';
import { parseOutlook } from './outlook.js';
import { parseTnef } from './tnef.js';
import { Unreadable } from './errors.js';

// Kept word for word by the engine, which tells the reader the file was too much to read.
const outOfRoom = 'The script engine ran out of room reading this file: it holds more than the script engine can read at once.';

function parse(bytes, format) {
  switch (format) {
    case 'msg':
    case 'oft':
      return parseOutlook(bytes);
    case 'tnef':
      return parseTnef(bytes);
    // An .emlx file's message arrives taken out of the file, as an Internet message.
    default:
      return parseMime(bytes);
  }
}

globalThis.__letterwiseParse = async function (bytes, filename, format) {
  try {
    return await parse(bytes, format);
  } catch (error) {
    if (error instanceof Unreadable) throw error.message;
    // The MIME reader's limits are sentences of their own, as the native engine gives them.
    if (error instanceof Error && error.message.startsWith('Maximum ')) throw error.message;
    // Memory or the call stack ran out: the file is not damaged, only more than this reader
    // holds. The sentence names that, without the script's stack.
    if (error instanceof RangeError) throw outOfRoom;
    throw error;
  }
};
