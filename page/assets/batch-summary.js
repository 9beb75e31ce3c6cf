// What a finished batch says: in the drop zone, on the status line and, for
// a user who is looking elsewhere, in a desktop notification.
import { invoke } from './bridge.js';
import { activeGraphLabel } from './graphs.js';
import { returnToReadyDropZoneAfter, setDropZone, setFailureStatus, setStatus } from './views.js';

const SUCCESS_DISPLAY_MS = 3000;
const FAILURE_DISPLAY_MS = 5000;

// outcomes: each file's 'uploaded', 'failed' or 'cancelled'.
export function showBatchSummary(total, outcomes) {
  const count = { uploaded: 0, failed: 0, cancelled: 0 };
  for (const outcome of outcomes.values()) count[outcome] += 1;
  const { uploaded, failed, cancelled } = count;
  const cancelledPart = cancelled > 0 ? `, ${cancelled} cancelled` : '';

  if (failed > 0) {
    const summary = `${uploaded} uploaded, ${failed} failed${cancelledPart}`;
    setDropZone('error', `${failed} failed`, `${uploaded} uploaded${cancelledPart}`);
    setFailureStatus(summary);
    returnToReadyDropZoneAfter(FAILURE_DISPLAY_MS);
    notify(summary);
    return;
  }
  if (cancelled > 0) {
    const summary = `${uploaded} uploaded${cancelledPart}`;
    setDropZone('cancelled', `${cancelled} cancelled`, `${uploaded} uploaded`);
    setStatus(summary);
    returnToReadyDropZoneAfter(SUCCESS_DISPLAY_MS);
    notify(summary);
    return;
  }
  const filesUploaded = total === 1 ? '1 file uploaded' : `${total} files uploaded`;
  setDropZone('success', total === 1 ? 'Uploaded' : filesUploaded, 'Processing in Corvane');
  setStatus(filesUploaded);
  returnToReadyDropZoneAfter(SUCCESS_DISPLAY_MS);
  const graph = activeGraphLabel();
  notify(graph ? `${filesUploaded} to ${graph}` : filesUploaded);
}

// A batch cancelled while the core was preparing its files: none was sent,
// and how many there were is not known.
export function showPreparationCancelled() {
  setDropZone('cancelled', 'Cancelled', '0 uploaded');
  setStatus('0 uploaded, cancelled while preparing');
  returnToReadyDropZoneAfter(SUCCESS_DISPLAY_MS);
}

// The shell decides whether the user is with the window; a notification that could
// not be shown changes nothing on the page, which has said it all already.
function notify(message) {
  invoke('notify_batch_finished', { message }).catch(() => {});
}
