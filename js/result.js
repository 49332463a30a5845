// Evaluated by the host before the polyfill and parsers.js; its value is the function the host
// calls on what a parse settled with. Reading a result field by field through the C interface
// costs a lock and a key string per property, which a winmail.dat of 100,000 attachments turns
// into seconds; this walk reads the same fields by the same rules inside the script and hands
// back four values: the texts joined into one string, lists of numbers saying how long each
// text is and what else was found, the few long texts apart, and the buffers the attachments'
// bytes lie in.
// The rules are the host's (JSCMessageParser): a field of the wrong shape gives its default,
// and a getter or conversion that throws reads as no value. The build embeds this file in the
// library; the intrinsics it needs are taken now, before any other script can replace them.
(function () {
  'use strict';
  const typedArray = Object.getPrototypeOf(Uint8Array.prototype);
  const getter = (name) => Object.getOwnPropertyDescriptor(typedArray, name).get;
  const bufferOf = getter('buffer');
  const offsetOf = getter('byteOffset');
  const lengthOf = getter('byteLength');
  const apply = Reflect.apply;
  const noArguments = [];
  const isArray = Array.isArray;
  const join = Array.prototype.join;
  const Chunk = Float64Array;
  const BufferIndex = Map;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const min = Math.min;

  // As the host's list readers cap a sparse array of length 2^31.
  const maxListElements = 1 << 24;
  // Texts this long go on their own: joining a body of many megabytes into the one string
  // would hold it a second time.
  const longText = 65536;
  // The numbers go into arrays of this many, made as they fill: a list grown by doubling
  // would leave its earlier copies to the collector, and be copied once more at the end.
  const chunkLength = 16384;
  // Markers in the number list for a text that is absent and one that travels on its own.
  const absent = -1;
  const alone = -2;

  return function pack(result) {
    const texts = [];
    const longTexts = [];
    const chunks = [];
    let chunk;
    let filled = chunkLength;
    const buffers = [];
    const bufferIndex = new BufferIndex();
    let lastBuffer;
    let lastIndex;

    const isObject = (value) => (typeof value === 'object' && value !== null) || typeof value === 'function';
    const property = (value, name) => {
      if (!isObject(value)) return undefined;
      try {
        return value[name];
      } catch (error) {
        return undefined;
      }
    };
    const number = (value) => {
      if (filled === chunkLength) {
        chunk = new Chunk(chunkLength);
        chunks[chunks.length] = chunk;
        filled = 0;
      }
      chunk[filled++] = value;
    };
    // JavaScript's string conversion (a template converts as ToString does, and a symbol
    // throws); none when the conversion threw.
    const converted = (value) => {
      if (typeof value === 'string') return value;
      try {
        return `${value}`;
      } catch (error) {
        return undefined;
      }
    };
    const write = (value) => {
      if (value === undefined) return number(absent);
      if (value.length >= longText) {
        longTexts[longTexts.length] = value;
        return number(alone);
      }
      texts[texts.length] = value;
      number(value.length);
    };
    // A field's text: absent when the value is, or when its conversion threw.
    const text = (value) => write(value === undefined || value === null ? undefined : converted(value));
    // A list's text: every element converts, one whose conversion threw to the empty text.
    const string = (value) => write(converted(value) ?? '');
    // The elements of a real array, up to the cap, each handed to `each`, which says false
    // for one it leaves out; an element whose read threw is undefined.
    const elements = (value, each) => {
      let count = 0;
      if (isArray(value)) {
        try {
          count = min(property(value, 'length') | 0, maxListElements);
        } catch (error) {
          count = 0;
        }
      }
      number(0);
      const countChunk = chunk;
      const counted = filled - 1;
      let kept = 0;
      for (let index = 0; index < count; index++) {
        let element;
        try {
          element = value[index];
        } catch (error) {
          element = undefined;
        }
        if (each(element) !== false) kept++;
      }
      countChunk[counted] = kept;
    };
    const address = (value) => {
      if (!isObject(value)) {
        number(0);
        return;
      }
      number(1);
      text(property(value, 'name'));
      text(property(value, 'email'));
    };
    const addresses = (value) =>
      elements(value, (element) => {
        if (element === undefined || element === null) return false;
        // A primitive has no name and no email, as reading its properties gives.
        text(property(element, 'name'));
        text(property(element, 'email'));
      });
    const strings = (value) => elements(value, string);
    const finite = (value) => number(typeof value === 'number' ? value : NaN);
    const content = (value) => {
      let length = 0;
      let offset = 0;
      let buffer;
      try {
        length = apply(lengthOf, value, noArguments);
        offset = apply(offsetOf, value, noArguments);
        buffer = apply(bufferOf, value, noArguments);
      } catch (error) {
        length = 0;
      }
      if (!(length > 0)) return number(absent);
      // Most attachments of a file lie in the buffer of the one before.
      if (buffer !== lastBuffer) {
        lastIndex = apply(mapGet, bufferIndex, [buffer]);
        if (lastIndex === undefined) {
          lastIndex = buffers.length;
          buffers[lastIndex] = buffer;
          apply(mapSet, bufferIndex, [buffer, lastIndex]);
        }
        lastBuffer = buffer;
      }
      number(lastIndex);
      number(offset);
      number(length);
    };
    const attachment = (value) => {
      if (!isObject(value)) return false;
      text(property(value, 'filename'));
      text(property(value, 'mimeType'));
      number(property(value, 'inline') ? 1 : 0);
      text(property(value, 'contentId'));
      finite(property(value, 'size'));
      content(property(value, 'content'));
    };
    const header = (value) => {
      if (!isObject(value)) return false;
      text(property(value, 'key'));
      text(property(value, 'value'));
    };

    text(property(result, 'subject'));
    address(property(result, 'from'));
    address(property(result, 'sender'));
    addresses(property(result, 'to'));
    addresses(property(result, 'cc'));
    finite(property(result, 'dateMs'));
    text(property(result, 'html'));
    text(property(result, 'text'));
    strings(property(result, 'attachmentNames'));
    strings(property(result, 'warnings'));
    const evidence = property(result, 'evidence');
    if (isObject(evidence)) {
      number(1);
      elements(property(evidence, 'headers'), header);
      addresses(property(evidence, 'replyTo'));
      text(property(evidence, 'messageId'));
      elements(property(evidence, 'attachments'), attachment);
    } else {
      number(0);
    }
    return [apply(join, texts, ['']), chunks, longTexts, buffers];
  };
})();
