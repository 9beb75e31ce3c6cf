// The buttons inside the drop zone's frame: Cancel while a batch runs, Retry
// failed after one that had failures. They sit beside the drop zone rather
// than in it, as a button cannot hold another.
import { setHiddenKeepingFocus } from './focus-refuge.js';

const element = (id) => document.getElementById(id);

export function setDropActions({ cancel, retry }) {
  setHiddenKeepingFocus(element('cancel-uploads'), !cancel);
  setHiddenKeepingFocus(element('retry-failed'), !retry);
}

export function registerDropActions({ onCancel, onRetry }) {
  element('cancel-uploads').addEventListener('click', onCancel);
  element('retry-failed').addEventListener('click', onRetry);
}
