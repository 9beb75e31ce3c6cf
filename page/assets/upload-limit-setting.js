// The upload speed limit in the settings view: a box that turns the cap on
// and the whole number of KB/s it holds. Off is kept as 0; the number stays
// in its field meanwhile, so that turning the limit on again brings it back.
const MIN_KBPS = 1;
export const MAX_UPLOAD_LIMIT_KBPS = 1000000;
// 1 MB/s: a cap that leaves room on a common home uplink.
const DEFAULT_KBPS = 1000;

export const UPLOAD_LIMIT_INVALID = 'Enter a whole number of KB/s from 1 to 1,000,000.';

const limitBox = () => document.getElementById('limit-upload-speed');
const limitField = () => document.getElementById('upload-limit-kbps');

// The field's text as a cap, or null when it is not one the core takes.
export function uploadLimitFromText(text) {
  const trimmed = String(text).trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const kbps = Number(trimmed);
  return kbps >= MIN_KBPS && kbps <= MAX_UPLOAD_LIMIT_KBPS ? kbps : null;
}

export function showUploadLimit(kbps) {
  const on = Number.isInteger(kbps) && kbps > 0;
  limitBox().checked = on;
  limitField().disabled = !on;
  // What the user is typing is not written over by an answer to an earlier change.
  if (on && document.activeElement !== limitField()) limitField().value = String(kbps);
}

// `onChange(kbps)` saves a cap (0 for off); `onInvalid(text)` tells why the
// field's text is not one.
export function registerUploadLimitSetting({ onChange, onInvalid }) {
  limitBox().addEventListener('change', () => {
    limitField().disabled = !limitBox().checked;
    if (!limitBox().checked) {
      onChange(0);
      return;
    }
    const kbps = uploadLimitFromText(limitField().value) ?? DEFAULT_KBPS;
    limitField().value = String(kbps);
    onChange(kbps);
  });
  // Typed numbers are taken once the field is left or Enter pressed, not at
  // every key, so that "15" on the way to "150" is never saved.
  limitField().addEventListener('change', () => {
    const kbps = uploadLimitFromText(limitField().value);
    if (kbps === null) onInvalid(UPLOAD_LIMIT_INVALID);
    else onChange(kbps);
  });
}
