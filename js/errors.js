// A file that cannot be read as what it claims to be. The entry turns it into a plain
// rejection text, so the reader gets the sentence without a script stack.
export class Unreadable extends Error {}
