// The buttons inside the drop zone's frame: Cancel while a batch runs, Retry
// failed after one that had failures, Send anyway after one that found files
// already sent. They sit beside the drop zone rather than in it, as a button
// cannot hold another. Each is hidden unless asked for.
import { setHiddenKeepingFocus } from './focus-refuge.js';

const element = (id) => document.getElementById(id);

export function setDropActions({ cancel = false, retry = false, sendAnyway = false }) {
  setHiddenKeepingFocus(element('cancel-uploads'), !cancel);
  setHiddenKeepingFocus(element('retry-failed'), !retry);
  setHiddenKeepingFocus(element('send-skipped'), !sendAnyway);
}

export function hideDropActions() {
  setDropActions({});
}

export function registerDropActions({ onCancel, onRetry, onSendAnyway }) {
  element('cancel-uploads').addEventListener('click', onCancel);
  element('retry-failed').addEventListener('click', onRetry);
  element('send-skipped').addEventListener('click', onSendAnyway);
}
