// Commands reject with the core's error object, but the shell's own rejections
// are plain strings and some carry JSON text, so every reader goes through here.

export function normalizeError(value) {
  if (value === undefined || value === null) {
    return { message: '', recoverable: false, type: '' };
  }
  if (typeof value === 'object') {
    return readErrorObject(value, '');
  }
  const text = String(value);
  const parsed = parseJson(text);
  if (parsed !== undefined && parsed !== null) {
    return typeof parsed === 'object'
      ? readErrorObject(parsed, text)
      : { message: text, recoverable: false, type: '' };
  }
  return { message: stripQuotes(text), recoverable: false, type: '' };
}

export function errorMessage(value) {
  return normalizeError(value).message;
}

function readErrorObject(error, fallbackMessage) {
  return {
    message: messageOf(error) || fallbackMessage,
    recoverable: Boolean(error.recoverable),
    type: error.type ? String(error.type) : '',
  };
}

function messageOf(error) {
  if (nonEmptyText(error.message)) return String(error.message);
  const detail = error.detail;
  if (detail && typeof detail === 'object' && nonEmptyText(detail.message)) return String(detail.message);
  if (typeof detail === 'string' && detail !== '') return detail;
  return '';
}

function nonEmptyText(value) {
  return value !== undefined && value !== null && String(value) !== '';
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function stripQuotes(text) {
  return text.replace(/^"/, '').replace(/"$/, '');
}
