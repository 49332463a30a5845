// The parties of Outlook files (.msg and TNEF keep them alike): which address to show.

function nonEmpty(value) {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function isSmtpCandidate(value) {
  return typeof value === 'string' && value.trim() !== '' && value.includes('@') && !value.includes(' ');
}

// An SMTP address when the party has one, else whatever address the file gives (an X.500
// form included), else only the name; a name equal to the address is dropped.
export function resolveAddress(name, email, type, candidates) {
  name = nonEmpty(name);
  email = nonEmpty(email);
  type = nonEmpty(type);
  let address;
  if (email && !email.startsWith('/') && (!type || type.toUpperCase() === 'SMTP')) address = email;
  if (address === undefined) address = candidates.find(isSmtpCandidate);
  if (address === undefined) address = email;
  if (address === undefined) return name === undefined ? undefined : { name, email: '' };
  return name === undefined || name === address ? { email: address } : { name, email: address };
}

// From is the party the message was sent for; Sender only when another address sent it.
export function fromAndSender(sender, representing) {
  if (!representing) return { from: sender, sender: undefined };
  // A party sent for with a name alone is the sender itself when it bears the sender's name,
  // or an address as its name that would otherwise be shown as if it were the address: the
  // sender's address is the one the message came from.
  if (representing.email === '' && sender && sender.email !== '' &&
      (representing.name === sender.name || isSmtpCandidate(representing.name))) {
    representing = representing.name === sender.email ? { email: sender.email } : { name: representing.name, email: sender.email };
  }
  const differs = sender && sender.email !== '' && sender.email !== representing.email;
  return { from: representing, sender: differs ? sender : undefined };
}
